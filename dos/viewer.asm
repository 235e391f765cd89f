; The viewer for the PC itself: every code area of the image, assembled as
; one flat file whose sections stand at the image's load addresses.
;
; The areas are listed once, in dosViewerAreas (src/image/dos_viewer.hpp):
; the build declares a section for each from that list (facts.inc), and
; selfdoc_dosembed splits the output by it. The output is the sections one
; after the other, each only as long as its code, then a table of their
; lengths (a word each, in section order); the build prints each area's used
; and free bytes and refuses any part that overruns its area. Everything else
; both viewers share (addresses, frame rows, attributes, keys, commands,
; texts) comes from the C++ headers through facts.inc too.
;
; Routines that run on into the next one, without a jump, and so must stay
; together and in this order (a blank line between them is no boundary):
;   viewer_cycle  startUp, restart, redrawScreen, updateStatus, mainLoop
;   frame         clearTextWindow, drawTitleRow; updateStatusRow,
;                 drawStatusRow; scrollTextDown, scrollText
;   markup        commandGoToTopLater, setAutoScrollRequest; commandShow,
;                 setOutputHidden; commandRelease, setKeysRestricted;
;                 commandFooter, replaceRow
;   auto_scroll   autoScrollBackward, autoScroll
;   navigation    shiftLeft, setColumnAndRedraw; pageDown,
;                 setTopClampedAndRedraw
;   prompt        deleteAtPosition, redrawAtPosition, placeAtPosition,
;                 placeAtStart, setCursorBios
;   search        startSearch, searchFromView; jumpToLabel, showLine;
;                 scanFromView, scanDocument; testLine, runTest
;   variables     prepareRun, guardReset
;   blinking      blinkingOn, setBlinking
; Every other routine ends in a ret or a jmp. A routine that is jumped to
; with a short jump (jz, jne, loop, jcxz...) must stay within 127 bytes of
; every such jump; nasm names the jump that it no longer reaches.
;
; To move a routine to another area: move its text (with every routine it
; runs on into) to an include of that area below, or move a whole include
; from one "area" line to another; the build prints the bytes now used and
; free in each area. Code runs at its area's address whichever area it is
; in, and every area is in the same segment, so calls and near jumps need
; no change. The low area shares the stack area with the stack, which
; keeps dosStackFree + dosStackReserve bytes of it below stackTop.
;
; All code runs with CS = DS = ES = SS = the program segment prefix; every
; text position is a 16-bit load address in that segment.

cpu 8086
bits 16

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
%include "blinking.asm"

area low
%include "variables.asm"

area runcmd
%include "run_command.asm"

areaSizeTable
