; Writing the document out (the T command), and the status message that
; says why a write-out failed.

writeDocument:
  call clearTextWindow
  mov dx, 0200h
  call setCursorBios
  mov dx, writeOutPrompt
  mov ah, 09h
  int 21h
  mov si, fileNameField
  call editField
  cmp al, esc
  je .redraw
  cmp byte [fileNameField + 1], 0
  je .create
  mov dx, fileNameField + 1 ; a file that is there already (not a device)
  mov ax, 3D00h             ; is replaced only when the reader says so
  int 21h
  jc .create
  mov bx, ax
  mov ax, 4400h
  int 21h
  push dx
  mov ah, 3Eh
  int 21h
  pop dx
  test dl, 80h
  jnz .create
  call askOverwrite
  jne .redraw
.create:
  mov dx, fileNameField + 1
  xor cx, cx
  mov ah, 3Ch
  int 21h
  jnc .write
  push ax                   ; why creating failed
  mov ax, 3D02h
  int 21h
  pop cx
  jnc .write
  cmp byte [fileNameField + 1], 0
  je .redraw                ; an empty name is the reader giving up
  mov ax, cx
  jmp .failed
.write:
  mov bx, ax
  mov cx, [textLength]
  mov dx, text
  mov ah, 40h
  int 21h
  jc .writeFailed
  cmp ax, cx
  mov ax, 0                 ; fewer bytes than asked: the disk is full
  jb .writeFailed
  mov ah, 3Eh
  int 21h
  jnc .redraw
  jmp .failed
.writeFailed:
  push ax
  mov ah, 3Eh
  int 21h
  pop ax
.failed:
  call showWriteFailure
.redraw:
  jmp redrawScreen

; Asks on the status row whether the file named may be replaced: "NAME
; exists. Overwrite? (y/N)", the name cut with "..." to fit, the keys typed
; before dropped. ZF set when the answer is y or Y.
askOverwrite:
  mov ah, 01h
  int 16h
  jz .ask
  xor ah, ah
  int 16h
  jmp askOverwrite
.ask:
  call blankMessage
  mov cx, screenColumns - existsQuestionSize
  call putFittedName
.question:
  mov si, existsQuestion
  mov cx, existsQuestionSize
  rep movsb
  mov dx, di
  sub dx, statusMessage + 1 ; the cursor on the last character
  inc dx                    ; just after it, or at column 79
  cmp dl, screenColumns
  jb .place
  dec dx
.place:
  push dx
  mov byte [messageShown], 1
  call drawStatusRow
  pop dx
  mov dh, statusRow
  call setCursorBios
  xor ah, ah
  int 16h
  mov byte [messageShown], 0
  or al, 20h
  cmp al, 'y'
  ret

; The status message: "Cannot write NAME: REASON" for the DOS error code AL
; (0 for a short write), the name cut with "..." so that the reason shows.
showWriteFailure:
  cmp al, 3                 ; a path not found reads as a file not found
  jne .lookUp
  dec ax
.lookUp:
  mov si, writeReasons
.find:
  mov bl, [si]              ; code, length, text; the last entry is the default
  mov dl, [si + 1]
  xor dh, dh
  inc si
  inc si
  cmp bl, otherDosError
  je .found
  cmp al, bl
  je .found
  add si, dx
  jmp .find
.found:
  mov bx, si                ; BX = the reason, DX = its length
  call blankMessage
  mov si, cannotWrite
  mov cx, cannotWriteSize
  rep movsb
  mov cx, screenColumns - cannotWriteSize - 2
  sub cx, dx                ; CX = the room for the name
  call putFittedName
.reason:
  mov ax, reasonSeparatorWord
  stosw
  mov si, bx
  mov cx, dx
  rep movsb
  mov byte [messageShown], failureShown
  ret

; A command key was read: the message goes and the status row shows the
; template again.
dismissStatusMessage:
  cmp byte [messageShown], 0
  je .done
  mov byte [messageShown], 0
  push ax
  push bx
  call drawStatusRow
  pop bx
  pop ax
.done:
  ret
