; Moving the view over the document: the eight navigation handlers and the
; one-line scrolls they share with auto-scroll and the markup.

shiftLeft:
  mov ax, [columnOffset]
  sub ax, shiftStep
  jge setColumnAndRedraw
  xor ax, ax
setColumnAndRedraw:
  mov [columnOffset], ax
  jmp redrawScreen

shiftRight:
  mov ax, [columnOffset]
  add ax, shiftStep
  jo .limit
  cmp ax, shiftLimit
  jl setColumnAndRedraw
.limit:
  mov ax, shiftLimit
  jmp setColumnAndRedraw

gotoTop:
  xor ax, ax
  mov [columnOffset], ax
  mov [topLine], ax
  jmp restart

gotoEnd:
  mov word [columnOffset], 0
  mov ax, [lineCount]
  sub ax, pageLines + 1
  jmp setTopClampedAndRedraw

pageUp:
  mov ax, [topLine]
  or ax, ax
  jnz .move
  jmp mainLoop
.move:
  sub ax, pageLines
  jmp setTopClampedAndRedraw

pageDown:
  mov ax, [topLine]
  add ax, pageLines

; topLine = AX, brought into the range of top lines, then the redraw.
setTopClampedAndRedraw:
  or ax, ax
  jl .first
  mov bx, [lineCount]
  cmp bx, pageLines
  jle .first
  sub bx, pageLines + 1
  cmp ax, bx
  jle .set
  mov ax, bx
  jmp .set
.first:
  xor ax, ax
.set:
  mov [topLine], ax
  jmp redrawScreen

lineUp:
  cmp word [topLine], 0
  jne .move
  jmp mainLoop
.move:
  call scrollUpOne
  jmp updateStatus

lineDown:
  call scrollDownOne
  jmp updateStatus

; One line up: the window scrolls down and the new top line is painted.
scrollUpOne:
  dec word [topLine]
  call scrollTextDown
  mov bx, [topLine]
  mov al, 1
  jmp paintLineAt

; One line down, unless the last page is shown: the window scrolls up and
; the line that comes in at the bottom is painted.
scrollDownOne:
  mov ax, [lineCount]
  cmp ax, pageLines
  jle .stay
  sub ax, pageLines + 1
  cmp [topLine], ax
  jge .stay
  inc word [topLine]
  call scrollTextUp
  mov bx, [topLine]
  add bx, pageLines - 1
  mov al, textWindowBottom
  jmp paintLineAt
.stay:
  ret
