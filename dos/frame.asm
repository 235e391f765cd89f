; The screen frame and the painting of pages and lines, cell by cell.

; Rows 1 to 23 blanked with textAttribute, then the title row.
clearTextWindow:
  mov ax, 0700h
  mov bh, [textAttribute]
  mov cx, 0100h
  mov dx, 174Fh
  int 10h

; Row 0 from TitleBuffer in 70h; the last placement is one past the row.
drawTitleRow:
  push si
  push dx
  mov si, titleBuffer
  xor dh, dh
  call drawFrameRow
  call videoSetCursor       ; row 0, column 80
  pop dx
  pop si
  ret

; The row and column digits into StatusTemplate, then the status row.
updateStatusRow:
  mov ax, [topLine]
  inc ax
  mov di, statusTemplate + statusRowDigits + 3
  mov cx, 4
  call putDigits
  mov ax, [columnOffset]
  inc ax
  mov di, statusTemplate + statusColumnDigits + 2
  mov cx, 3
  call putDigits

; Row 24 from StatusTemplate, or from the status message while one is shown.
; The first placement always moves the hardware cursor.
drawStatusRow:
  push si
  push dx
  mov ah, 02h
  xor bh, bh
  mov dx, 1700h
  int 10h
  mov si, statusTemplate
  cmp byte [messageShown], 0
  je .draw
  mov si, statusMessage
.draw:
  mov dh, statusRowNumber
  call drawFrameRow
  pop dx
  pop si
  ret

; The 80 bytes from SI on row DH in 70h, each cell placed, then written.
; Ends with DL = 80.
drawFrameRow:
  xor dl, dl
  mov bl, frameAttribute
  cmp byte [directVideo], 0
  jne .switched
  xor bh, bh
  mov cx, 1
.cell:
  mov ah, 02h
  int 10h
  lodsb
  mov ah, 09h
  int 10h
  inc dx
  cmp dl, 80
  jb .cell
  ret
.switched:
  call videoSetCursor
  lodsb
  call videoWriteCell
  inc dx
  cmp dl, 80
  jb .switched
  ret

; The CX lowest decimal digits of AX, ending at DI.
putDigits:
  mov bx, 10
.digit:
  xor dx, dx
  div bx
  add dl, '0'
  mov [di], dl
  dec di
  loop .digit
  ret

; The text window from topLine: lines topLine to topLine + 22, as far as
; they are document lines.
paintPage:
  xor cx, cx
.line:
  mov bx, [topLine]
  add bx, cx
  mov ax, bx
  inc ax
  cmp ax, [lineCount]
  jge .done
  push cx
  mov al, cl
  inc ax
  call paintLineAt
  pop cx
  inc cx
  cmp cx, pageLines
  jb .line
.done:
  ret

; Line BX on row AL with the current columnOffset; the shifted-out bytes are
; passed over without being interpreted.
paintLineAt:
  xor ah, ah
  mov [paintRow], ax
  shl bx, 1
  add bx, [lineTableAddress]
  mov si, [bx]
  mov cx, [columnOffset]
  jcxz paintLine
.skip:
  lodsb
  cmp al, cr
  je paintLine.done
  cmp al, lf
  je paintLine.done
  loop .skip

; From SI on row paintRow, column 0, up to the line end or the 80th cell.
; Each cell is placed, then its character written unless output is hidden.
; With the BIOS doing the cells (directVideo cannot change during a paint)
; the calls are made in place, BH = page 0 and CX = 1 kept across them.
%macro paintCells 3            ; name, placement, write
.cell%1:
  %2
  lodsb
  cmp al, '~'
  je .escape%1
  cmp al, cr
  ja .show%1
  je .done
  cmp al, lf
  je .done
.show%1:
  cmp byte [outputHidden], 0
  jne .next%1
  mov bl, [textAttribute]
  %3
.next%1:
  inc dx
  cmp dl, 80
  jb .cell%1
  ret
.escape%1:
  call interpretEscape      ; CF: nothing to paint in this cell
  mov bh, 0
  mov cx, 1
  jc .cell%1
  jmp .show%1
%endmacro

%macro biosPlace 0
  mov ah, 02h
  int 10h
%endmacro
%macro biosWrite 0
  mov ah, 09h
  int 10h
%endmacro
%macro switchedPlace 0
  call videoSetCursor
%endmacro
%macro switchedWrite 0
  call videoWriteCell
%endmacro

paintLine:
  cmp byte [quitRequest], 0
  jne .done
  mov dh, [paintRow]
  xor dl, dl
  xor bh, bh
  mov cx, 1
  cmp byte [directVideo], 0
  jne .cellSwitched
  paintCells Bios, biosPlace, biosWrite
  paintCells Switched, switchedPlace, switchedWrite
.done:
  ret

; The window scrolls by one row, blanking with textAttribute.
scrollTextUp:
  mov ax, 0601h
  jmp scrollText
scrollTextDown:
  mov ax, 0701h
scrollText:
  mov bh, [textAttribute]
  mov cx, 0100h
  mov dx, 174Fh
  int 10h
  ret
