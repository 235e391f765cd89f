; The screen frame and the painting of pages and lines, cell by cell.

; The wait of a direct store, as videoWriteCell makes it: while a retrace
; is on, then, with interrupts off, until the next one begins; the store
; follows and then STI. DX holds the status port. Changes AL.
%macro retraceWait 0
%%display:
  in al, dx
  test al, 1
  jnz %%display
  cli
%%retrace:
  in al, dx
  test al, 1
  jz %%retrace
%endmacro

; Rows 1 to 23 blanked with textAttribute, then the title row.
clearTextWindow:
  mov ax, 0700h
  mov bh, [textAttribute]
  mov cx, textWindowTop << 8
  mov dx, (textWindowBottom << 8) | (screenColumns - 1)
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
  mov di, statusTemplate + statusRowDigits + statusRowDigitCount - 1
  mov cx, statusRowDigitCount
  call putDigits
  mov ax, [columnOffset]
  inc ax
  mov di, statusTemplate + statusColumnDigits + statusColumnDigitCount - 1
  mov cx, statusColumnDigitCount
  call putDigits

; Row 24 from StatusTemplate, or from the status message while one is shown.
; The first placement always moves the hardware cursor.
drawStatusRow:
  push si
  push dx
  mov ah, 02h
  xor bh, bh
  mov dx, textWindowBottom << 8
  int 10h
  mov si, statusTemplate
  cmp byte [messageShown], 0
  je .draw
  mov si, statusMessage
.draw:
  mov dh, statusRow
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
  cmp dl, screenColumns
  jb .cell
  ret
.switched:                  ; direct video, in place; a cell that video
  push bx                   ; memory already holds as it should be is left
  push cx
  push di
  push es
  push dx
  mov al, screenColumns * 2
  mul dh
  mov di, ax
  mov es, [videoSegment]
  mov dx, [statusPort]
  mov cx, screenColumns
  mov ah, bl
.store:
  lodsb
  scasw
  je .same
  dec di
  dec di
  mov bx, ax
  retraceWait
  xchg ax, bx
  stosw
  sti
.same:
  loop .store
  dec di
  dec di
  mov [cellOffset], di      ; the last placement: column 79
  pop dx
  mov dl, screenColumns
  pop es
  pop di
  pop cx
  pop bx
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
  cmp al, tilde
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
  cmp dl, screenColumns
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

paintLine:
  cmp byte [quitRequest], 0
  jne .done
  mov dh, [paintRow]
  xor dl, dl
  xor bh, bh
  mov cx, 1
  cmp byte [directVideo], 0
  jne paintLineDirect
  paintCells Bios, biosPlace, biosWrite
.done:
  ret

; The same with direct video, the cells stored in place: DI is the cell's
; offset in video memory (kept in cellOffset whenever anything else may run
; or look, and at the end), CX the cells left in the row, DX the status
; port, ES the video segment and AH the text attribute; a hidden output
; has a loop of its own. An escape runs with the registers of the BIOS path
; (DH row, DL column, ES the image's segment); everything is loaded again
; after it, since a command may change the attribute, hide the output or
; draw other rows.
paintLineDirect:
  mov al, screenColumns * 2
  mul dh
  mov di, ax
  push es
  mov cx, screenColumns
.load:
  mov es, [videoSegment]
  mov dx, [statusPort]
  mov ah, [textAttribute]
  cmp byte [outputHidden], 0
  jne .hidden
.cell:
  lodsb
  cmp al, tilde
  je .escape
  cmp al, cr
  ja .show
  je .done
  cmp al, lf
  je .done
.show:
  mov bx, ax
  retraceWait
  xchg ax, bx
  stosw
  sti
  loop .cell
  jmp .last
.hidden:
  lodsb
  cmp al, tilde
  je .escape
  cmp al, cr
  ja .passed
  je .done
  cmp al, lf
  je .done
.passed:
  inc di
  inc di
  loop .hidden
.last:
  dec di
  dec di
.done:
  mov [cellOffset], di
  pop es
  ret
.escape:
  mov [cellOffset], di
  pop es
  push es
  push cx
  push di
  mov dl, screenColumns
  sub dl, cl
  mov dh, [paintRow]
  call interpretEscape      ; CF: nothing to paint in this cell
  pop di
  pop cx
  mov es, [videoSegment]    ; AL and CF stay as the escape left them
  mov dx, [statusPort]
  mov ah, [textAttribute]
  jc .load                  ; the same cell takes what comes next
  cmp byte [outputHidden], 0
  je .show
  inc di                    ; a hidden "~" passes its cell
  inc di
  dec cx
  jz .last
  jmp .load

; The window scrolls by one row, blanking with textAttribute.
scrollTextUp:
  mov ax, 0601h
  jmp scrollText
scrollTextDown:
  mov ax, 0701h
scrollText:
  mov bh, [textAttribute]
  mov cx, textWindowTop << 8
  mov dx, (textWindowBottom << 8) | (screenColumns - 1)
  int 10h
  ret

; The write-out's question, after the file's name.
existsQuestion: db " exists. Overwrite? (y/N)"
existsQuestionSize equ $ - existsQuestion

; statusMessage blanked; DI at its start.
blankMessage:
  mov di, statusMessage
  mov cx, screenColumns
  mov al, ' '
  rep stosb
  mov di, statusMessage
  ret

; The name in fileNameField to DI, cut to CX - 3 characters and "..." when
; it is longer than CX; DI ends after it.
putFittedName:
  push di
  push cx
  mov di, fileNameField + 1
  mov cx, 65
  xor al, al
  repne scasb
  mov ax, di
  sub ax, fileNameField + 2 ; AX = the name's length
  pop cx
  pop di
  mov si, fileNameField + 1
  cmp ax, cx
  jbe .whole
  sub cx, 3
  rep movsb
  mov al, '.'
  stosb
  stosb
  stosb
  ret
.whole:
  mov cx, ax
  rep movsb
  ret
