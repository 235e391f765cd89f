; Go to line: a number typed on the status row becomes the top line.

gotoLine:
  mov si, gotoLinePrompt
  call writePrompt
  mov dx, (statusRow << 8) | lineNumberFieldColumn
  call setCursorBios
  mov si, lineNumberField
  call editField
  cmp al, esc
  je .redraw
  ; up to three leading spaces, then one to four digits ended by a space,
  ; a NUL or the last slot
  mov si, lineNumberField + 1
  mov cx, 4
.space:
  lodsb
  cmp al, ' '
  jne .firstDigit
  loop .space
  jmp .redraw
.firstDigit:
  or al, al
  jz .redraw                ; nothing typed, or only spaces before a NUL
  xor bx, bx
.digit:
  sub al, '0'
  cmp al, 9
  ja .redraw
  xor ah, ah
  xchg ax, bx
  mov dx, 10
  mul dx
  add bx, ax
  dec cx
  jz .number
  lodsb
  cmp al, ' '
  je .number
  or al, al
  jnz .digit
.number:
  cmp bx, [lineCount]
  jg .redraw
  or bx, bx
  jz .set
  dec bx
.set:
  mov [topLine], bx
.redraw:
  jmp redrawScreen

; The CX lowest decimal digits of AX, ending at DI: the status row's
; numbers (updateStatusRow), here beside the line number's digits.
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
