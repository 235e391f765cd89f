; The entry stub: the stack at the top of the stack area, then the viewer.
; Neither exit after the call is reached: startUp never returns.
  mov sp, stackTop
  call startUp
  mov ax, 4C00h
  int 21h
  int 20h
  nop
