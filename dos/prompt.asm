; The prompt field editor: one line of input edited in place, in overwrite
; or insert mode, over the slots of a PromptField. Always through the BIOS.
;
; While a field is edited, SI = the field (its maximum-length byte), and
; fieldStart and fieldPosition hold where it starts and the editing
; position p.

; Edits the field at SI; returns AL = 0Dh (Enter) or 1Bh (Esc).
editField:
  mov ah, 03h
  xor bh, bh
  int 10h
  mov [fieldStart], dx
  call redrawField
  mov byte [fieldPosition], 0
.key:
  xor ah, ah
  int 16h
  cmp al, esc
  jne .notEscape
  call clearField
  mov al, esc
  ret
.notEscape:
  cmp al, cr
  jne .notEnter
  ret
.notEnter:
  xor bx, bx
  mov bl, [fieldPosition]   ; BX = p
  mov cl, [si]              ; CX = m
  xor ch, ch
  cmp ah, scan.del
  je .delete
  cmp ah, scan.left
  je .left
  cmp ah, scan.right
  je .right
  cmp ah, scan.insert
  je .insert
  cmp ah, scan.home
  je .startAgain
  cmp ah, scan.end
  je .startAgain
  cmp al, asciiBackspace
  je .backspace
  cmp al, firstTyped
  jb .key
  cmp al, lastTyped
  ja .key
  ; a character: stored at p, shown in the blank attribute
  cmp bx, cx
  jae .key
  cmp byte [insertMode], 1
  jne .store
  push ax                   ; slots p to m-2 move one place on
  push bx                   ; (the redraw changes BX)
  push si
  mov di, si
  add di, cx                ; slot m-1
  lea si, [di - 1]
  sub cx, bx
  dec cx
  jle .shifted
  std
  rep movsb
  cld
.shifted:
  pop si
  call redrawAtPosition
  pop bx
  pop ax
.store:
  mov [si + bx + 1], al
  mov bl, blankAttribute
  mov cx, 1
  mov ah, 09h
  xor bh, bh
  int 10h
  inc byte [fieldPosition]
  jmp .placed
.delete:
  call deleteAtPosition
  jmp .key
.backspace:
  or bx, bx
  jz .key
  dec byte [fieldPosition]
  dec bx
  call deleteAtPosition
  jmp .key
.left:
  or bx, bx
  jz .key
  cmp byte [si + bx + 1], 0
  jne .stepLeft
  cmp byte [si + bx], ' '
  jne .stepLeft
  mov byte [si + bx], 0
.stepLeft:
  dec byte [fieldPosition]
  jmp .placed
.right:
  cmp bx, cx
  jae .key
  cmp byte [si + bx + 1], 0
  jne .stepRight
  mov byte [si + bx + 1], ' '
.stepRight:
  inc byte [fieldPosition]
  jmp .placed
.insert:
  xor byte [insertMode], 1
  jmp .key
.startAgain:                ; Home and End empty the field and start again
  call clearField
  mov byte [fieldPosition], 0
  call placeAtStart
  call redrawField
  jmp .key
.placed:
  call placeAtPosition
  jmp .key

; Slots p+1 to m-1 move one place back and the last becomes NUL; then the
; field is drawn again. BX = p, CX = m.
deleteAtPosition:
  cmp bx, cx
  jae redrawAtPosition
.move:
  mov al, [si + bx + 2]
  inc bx
  cmp bx, cx
  jae .last
  mov [si + bx], al
  jmp .move
.last:
  mov byte [si + bx], 0

; The field drawn from its start, the cursor back on slot p.
redrawAtPosition:
  call placeAtStart
  call redrawField
placeAtPosition:
  mov dx, [fieldStart]
  add dl, [fieldPosition]
  jmp setCursorBios
placeAtStart:
  mov dx, [fieldStart]
setCursorBios:
  mov ah, 02h
  xor bh, bh
  int 10h
  ret

; Draws the field at SI from the cursor: its m cells blanked in blankAttribute,
; then the content in contentAttribute up to the first NUL or CR; the cursor stays.
redrawField:
  mov ah, 03h
  xor bh, bh
  int 10h
  push dx
  mov ax, 0900h | ' '
  mov bl, blankAttribute
  mov cl, [si]
  xor ch, ch
  int 10h
  lea di, [si + 1]
.slot:
  jcxz .done
  mov al, [di]
  or al, al
  jz .done
  cmp al, cr
  je .done
  call setCursorBios
  push cx
  mov cx, 1
  mov bl, contentAttribute
  mov ah, 09h
  int 10h
  pop cx
  inc di
  inc dx
  dec cx
  jmp .slot
.done:
  pop dx
  jmp setCursorBios

; The m slots of the field at SI become NUL.
clearField:
  mov cl, [si]
  xor ch, ch
  lea di, [si + 1]
  xor al, al
  rep stosb
  ret

; One of the status-row prompts at SI through teletype, from row 24,
; column 0, up to its NUL.
writePrompt:
  mov dx, statusRow << 8
  call setCursorBios
.byte:
  lodsb
  or al, al
  jz .done
  mov ah, 0Eh
  xor bh, bh
  int 10h
  jmp .byte
.done:
  ret
