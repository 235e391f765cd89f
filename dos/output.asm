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
  cmp bl, 0FFh
  je .found
  cmp al, bl
  je .found
  add si, dx
  jmp .find
.found:
  mov bx, si                ; BX = the reason, DX = its length
  mov di, statusMessage
  mov cx, 80
  push di
  mov al, ' '
  rep stosb
  mov di, fileNameField + 1
  mov cx, 65
  xor al, al
  repne scasb
  mov ax, di
  sub ax, fileNameField + 2 ; AX = the name's length
  pop di
  mov si, cannotWrite
  mov cx, cannotWriteSize
  rep movsb
  mov si, fileNameField + 1
  mov cx, 80 - cannotWriteSize - 2
  sub cx, dx                ; CX = the room for the name
  cmp ax, cx
  jbe .whole
  sub cx, 3
  rep movsb
  mov al, '.'
  stosb
  stosb
  stosb
  jmp .reason
.whole:
  mov cx, ax
  rep movsb
.reason:
  mov ax, ': '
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
