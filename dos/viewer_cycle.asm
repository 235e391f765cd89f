; Start-up, the viewer cycle, the command loop and the exit.
;
; The cycle's re-entry points are jump targets that begin with the stack at
; stackBase; a handler ends by jumping to one, and an immediate document
; command leaves a paint the same way: whatever the paint had on the stack
; is dropped with it, and nothing of it runs again.

startUp:
  cld
  mov ah, 0Fh               ; the video mode
  int 10h
  cmp al, monoTextMode
  je .textMode
  mov word [videoSegment], colourVideoSegment
  mov word [statusPort], colourStatusPort
  cmp al, greyTextMode
  je .textMode
  cmp al, colourTextMode
  je .textMode
  mov dx, wrongModeMessage
  mov ah, 09h
  int 21h
  mov ax, 4C01h             ; a display the viewer cannot use fails the run
  int 21h
.textMode:
  call prepareRun
  call blinkingOff
  mov word [topLine], 0

; restart: the colour code at the very start of the text, then the redraw.
restart:
  mov sp, stackBase
  cmp byte [text], tilde
  jne redrawScreen
  mov si, text + 1
  call parseColour

redrawScreen:
  mov sp, stackBase
  call clearTextWindow
  call paintPage

updateStatus:
  mov sp, stackBase
  call updateStatusRow

; mainLoop: the requests the last paint left, in the order quit, label,
; auto-scroll or go to the top; then one command key and its handler.
mainLoop:
  mov sp, stackBase
  cmp byte [quitRequest], 0
  jne quitViewer
  mov al, [pendingLabel]
  or al, al
  jz .noLabel
  xor ah, ah
  mov [pendingLabel], ah
  mov [autoScrollRequest], ah
  jmp jumpToLabel
.noLabel:
  mov al, [autoScrollRequest]
  cmp al, scrollForwardRequest
  je autoScrollForward
  cmp al, scrollBackwardRequest
  je autoScrollBackward
  cmp al, goToTopRequest
  jne .readKey
  mov byte [autoScrollRequest], 0
  jmp gotoTop
.readKey:
  call readCommandKey       ; BX = command index, AL = label character
  mov dl, [messageShown]
  push dx
  call dismissStatusMessage
  pop dx
  cmp dl, failureShown      ; Esc that takes a write-out's failure off the
  jne .dismissed            ; row does only that
  cmp bx, 5
  je .readKey
.dismissed:
  cmp bx, 9                 ; the Up arrow leaves hidden output hidden
  je .restricted
  mov byte [outputHidden], 0
.restricted:
  cmp byte [keysRestricted], 0
  je .run
  cmp bx, 0
  je .run
  cmp bx, 5
  jne .readKey
.run:
  shl bx, 1
  jmp [commandHandlers + bx]

commandHandlers:
  dw jumpToLabel, shiftLeft, shiftRight, gotoTop, gotoEnd, quitViewer
  dw pageUp, pageDown, lineDown, lineUp, writeDocument, findText, findNext
  dw gotoLine, autoScrollForward, autoScrollBackward

; Reads keys until one is a command: BX = its index, AL = the label
; character for index 0. S and s switch direct video on the way.
readCommandKey:
  xor ah, ah
  int 16h
  mov cl, al
  or cl, 20h
  cmp cl, 's'
  jne .command
  xor byte [directVideo], 1
  jmp readCommandKey
.command:
  mov di, commandScanCodes
  mov cx, commandScanCodeCount
  xchg al, ah
  repne scasb
  jne .functionKey
  sub di, commandScanCodes
  mov bx, di
  jmp guardReset
.functionKey:
  sub al, labelKeyFirstScan         ; F1 to F10 give the labels 1 to 9 and 0
  cmp al, labelKeyLastScan - labelKeyFirstScan
  ja readCommandKey
  add al, '1'
  cmp al, ':'
  jne .label
  mov al, '0'
.label:
  xor bx, bx
  jmp guardReset

; The status row cleared, the cursor on row 23, the end of the program.
quitViewer:
  mov ax, 0700h
  mov bh, quitAttribute
  mov cx, (statusRow << 8)
  mov dx, (statusRow << 8) | (screenColumns - 1)
  int 10h
  mov dx, textWindowBottom << 8
  call videoSetCursor
  call blinkingOn
  mov ax, 4C00h
  int 21h
