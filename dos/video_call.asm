; The direct-video switch: cursor placements and cell writes go to the BIOS
; while directVideo is 0, and into video memory, one store per retrace,
; while it is 1. Both keep every register.

; Place the cursor at row DH, column DL.
videoSetCursor:
  push ax
  push bx
  cmp byte [directVideo], 0
  jne .direct
  mov ah, 02h
  xor bh, bh
  int 10h
  pop bx
  pop ax
  ret
.direct:
  mov al, screenColumns
  mul dh
  xor bh, bh
  mov bl, dl
  add ax, bx
  shl ax, 1
  mov [cellOffset], ax
  pop bx
  pop ax
  ret

; Write character AL with attribute BL once at the cursor.
videoWriteCell:
  push ax
  push bx
  push cx
  cmp byte [directVideo], 0
  jne .direct
  mov ah, 09h
  xor bh, bh
  mov cx, 1
  int 10h
  pop cx
  pop bx
  pop ax
  ret
.direct:
  push dx
  push di
  push es
  mov ah, bl
  mov bx, ax
  mov dx, [statusPort]
.display:                   ; wait while a retrace is on
  in al, dx
  test al, 1
  jnz .display
  cli
.retrace:                   ; then for the next one to begin
  in al, dx
  test al, 1
  jz .retrace
  mov es, [videoSegment]
  mov di, [cellOffset]
  mov [es:di], bx
  sti
  pop es
  pop di
  pop dx
  pop cx
  pop bx
  pop ax
  ret
