; The viewer for the PC itself: every code area of the image, assembled as
; one flat file whose sections stand at the image's load addresses.
;
; The output is the sections one after the other, each only as long as its
; code, then a table of their lengths (a word each, in section order); the
; build splits it by that table and refuses any part that overruns its area.
;
;   stub     0100h  the entry stub
;   viewA    02ECh  viewer code up to scrollDirection (0968h)
;   viewB    0969h  viewer code up to insertMode (0DA0h)
;   viewC    0DA1h  viewer code up to the write-out prompt (0F50h)
;   low      11DDh  variables and overflow code in the low part of the stack area
;   runcmd   1674h  the command routine
;
; All code runs with CS = DS = ES = SS = the program segment prefix; every
; text position is a 16-bit load address in that segment.

cpu 8086
bits 16

%include "layout.inc"
%include "facts.inc"

; The stack pointer at every re-entry point of the cycle: where it stands
; after the entry stub's call. An abandoned paint unwinds by resetting it.
stackBase equ stackTop - 2

area stub
%include "stub.asm"

area viewA
; The signature that tells this viewer apart: name and version.
signature: db dosViewerSignature.text, "1"
%include "viewer_cycle.asm"
%include "frame.asm"
%include "video_call.asm"
%include "markup.asm"
%include "auto_scroll.asm"

area viewB
%include "navigation.asm"
%include "prompt.asm"
%include "search.asm"

area viewC
%include "goto_line.asm"
%include "output.asm"

area low
%include "variables.asm"

area runcmd
%include "run_command.asm"

areaSizeTable
