; Running a document's command: the memory above the image given back, the
; command tail "/C " and the command, the reader asked, the screen cleared,
; the interpreter that COMSPEC names run, and a key waited for.
; SI stands after the X of "~/X".


runCommand:
  mov bx, [keptParagraphs]
  mov ah, 4Ah
  int 21h
  mov di, commandTail + 1
  mov ax, '/C'
  stosw
  mov al, ' '
  stosb
  lodsb
  cmp al, argumentOpen
  jne .done
  xor cx, cx
.byte:
  lodsb
  cmp al, argumentClose
  je .ended
  cmp al, cr
  je .ended
  cmp cx, commandLimit
  jae .byte
  stosb
  inc cx
  jmp .byte
.ended:
  mov al, cr
  stosb
  add cl, 3
  mov [commandTail], cl
  call readerAgrees
  jne .done
  mov ax, 0700h
  mov bh, 1Fh
  xor cx, cx
  mov dx, (statusRow << 8) | (screenColumns - 1)
  int 10h
  xor dx, dx
  call videoSetCursor
  mov [execParameterBlock + 4], cs
  mov [execParameterBlock + 8], cs
  mov [execParameterBlock + 12], cs
  call findInterpreter      ; DS:DX = its path, CF when there is none
  jc .ran
  mov bx, execParameterBlock
  mov [cs:savedStackSegment], ss
  mov [cs:savedStackPointer], sp
  mov ax, 4B00h
  int 21h
  cli
  mov ss, [cs:savedStackSegment]
  mov sp, [cs:savedStackPointer]
  sti
  push cs
  pop ds
  push cs
  pop es
  cld
.ran:
  mov dx, pressAnyKeyMessage
  mov ah, 09h
  int 21h
  xor ah, ah
  int 16h
.done:
  ret

; The first "=" in the first 255 bytes of the environment with "COMSPEC"
; right before it: DS:DX = the string after it (DS = the environment).
findInterpreter:
  mov es, [2Ch]
  mov di, comspec.length
.next:
  cmp di, 255
  jae .none
  cmp byte [es:di], '='
  je .name
  inc di
  jmp .next
.name:
  push di
  sub di, comspec.length
  mov si, comspec
  mov cx, comspec.length
  repe cmpsb
  pop di
  je .found
  inc di
  jmp .next
.found:
  lea dx, [di + 1]
  push es
  pop ds
  push cs
  pop es
  clc
  ret
.none:
  push cs
  pop es
  stc
  ret

; CX cells from SI in 70h from row DH, column DL on, running on into the
; next row after column 79; DX ends at the cell after the last.
writeAskCells:
  jcxz .done
.cell:
  call setCursorBios
  lodsb
  push cx
  mov ah, 09h
  mov bl, askAttribute
  mov cx, 1
  int 10h
  pop cx
  inc dx
  cmp dl, screenColumns
  jb .next
  xor dl, dl
  inc dh
.next:
  loop .cell
.done:
  ret
