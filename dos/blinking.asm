; Blinking or bright backgrounds (INT 10h AX=1003h): a document that asks
; for bright backgrounds (videoRequests) has blinking off for its run and
; given back at its end. EGA and VGA act on the call; earlier cards ignore it.

; Bright backgrounds for the run, when the document asks. Changes AX, BX.
blinkingOff:
  xor bx, bx
  jmp short setBlinking
; Blinking given back, when the document had it off. Changes AX, BX.
blinkingOn:
  mov bl, 1
; BL = 1: attribute bit 7 blinks; BL = 0: it gives a bright background.
setBlinking:
  test byte [videoRequests], brightBackgrounds
  jz .notAsked
  mov ax, 1003h
  int 10h
.notAsked:
  ret
