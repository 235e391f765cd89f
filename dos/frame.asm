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
  xor dx, dx
  call videoSetCursor
  mov si, titleBuffer
.cell:
  lodsb
  mov bl, frameAttribute
  call videoWriteCell
  inc dx
  call videoSetCursor
  cmp dl, 80
  jb .cell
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
  mov dx, statusRowNumber << 8
.cell:
  call videoSetCursor
  lodsb
  mov bl, frameAttribute
  call videoWriteCell
  inc dx
  cmp dl, 80
  jb .cell
  pop dx
  pop si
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
paintLine:
  cmp byte [quitRequest], 0
  jne .done
  mov dh, [paintRow]
  xor dl, dl
.cell:
  call videoSetCursor
  lodsb
  cmp al, cr
  je .done
  cmp al, lf
  je .done
  cmp al, '~'
  jne .show
  call interpretEscape      ; CF: nothing to paint in this cell
  jc .cell
.show:
  cmp byte [outputHidden], 0
  jne .next
  mov bl, [textAttribute]
  call videoWriteCell
.next:
  inc dx
  cmp dl, 80
  jb .cell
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
