; Auto-scroll: a run of one-line steps at a period of 1 to 256 timer ticks,
; held as the mask 10000h - period over the tick count's low word.

autoScrollForward:
  xor al, al
  jmp autoScroll
autoScrollBackward:
  mov al, 1
autoScroll:
  mov [scrollDirection], al
  mov word [tickMask], 0FFF8h
.keys:
  mov ah, 01h
  int 16h
  jz .wait
  cmp ah, scan.insert             ; Ins halves the period
  jne .notIns
  xor ah, ah
  int 16h
  mov ax, [tickMask]
  cmp ax, 0FFFFh
  je .keys
  stc
  rcr ax, 1
  jmp .setMask
.notIns:
  cmp ah, scan.del             ; Del doubles it
  jne .notDel
  xor ah, ah
  int 16h
  mov ax, [tickMask]
  cmp ax, 0FF00h
  je .keys
  shl ax, 1
.setMask:
  mov [tickMask], ax
  jmp .keys
.notDel:
  cmp al, ' '               ; Space pauses until the next key
  jne .stop
  xor ah, ah
  int 16h
.pause:
  mov ah, 01h
  int 16h
  jz .pause
  cmp al, ' '
  jne .stop
  xor ah, ah
  int 16h
  jmp .wait
.stop:                      ; any other key ends the run and stays waiting
  mov byte [autoScrollRequest], 0
  jmp updateStatus
.wait:                      ; until the tick count reaches the next multiple
  xor ah, ah                ; of the period, or its high word changes
  int 1Ah
  mov bx, cx
  and dx, [tickMask]
  mov di, dx
.poll:                      ; two looks at the keyboard (the second waits for
  mov ah, 01h               ; a key or the next tick), then the clock
  int 16h
  jnz .seen
  mov ah, 01h
  int 16h
.seen:
  lahf                      ; ZF of the look, set when no key came, kept
  xchg ax, si               ; in SI's high byte over the clock's call
  xor ah, ah
  int 1Ah
  cmp cx, bx
  jne .step
  and dx, [tickMask]
  cmp dx, di
  jne .step
  xchg ax, si
  sahf
  jz .poll
  jmp .keys                 ; a key came first: it acts, and the step waits
.step:
  call guardReset
  cmp byte [scrollDirection], 0
  jne .backward
  call scrollDownOne
  mov ah, 01h
  jmp .request
.backward:
  cmp word [topLine], 0
  jne .up
  jmp updateStatus
.up:
  call scrollUpOne
  mov ah, 0FFh
.request:                   ; another request than the run's own ends it
  mov al, [autoScrollRequest]
  or al, al
  jz .keys
  cmp al, ah
  je .keys
  jmp updateStatus
