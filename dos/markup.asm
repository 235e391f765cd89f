; Markup escapes and presentation commands, interpreted while a line is
; painted. SI stands after the tilde and moves past what an escape takes.
;
; interpretEscape returns with CF set when the cell has nothing to paint,
; or with CF clear and AL = "~" when a tilde is to be shown. An immediate
; command never returns: it resets the stack and goes on at its
; continuation, which abandons the paint.

interpretEscape:
  mov al, [si]
  cmp al, tilde
  jne .notTilde
  inc si
  clc
  ret
.notTilde:
  cmp al, argumentOpen
  je .nothing
  cmp al, commandMark
  jne .notCommand
  inc si
  jmp runPresentationCommand
.notCommand:
  cmp al, labelMark
  jne .notLabel
  inc si
  inc si
.nothing:
  stc
  ret
.notLabel:
  call hexDigitValue
  jc .tilde
  call parseColour
  stc
  ret
.tilde:
  mov al, tilde
  clc
  ret

; The value of hex digit AL in AL, CF set when it is none.
hexDigitValue:
  sub al, '0'
  cmp al, 10
  jb .digit
  and al, 0DFh              ; a to f onto A to F (from "0" on)
  sub al, 'A' - '0'
  cmp al, 6
  jae .none
  add al, 10
.digit:
  clc
  ret
.none:
  stc
  ret

; Two hex digits at SI become textAttribute and are consumed; otherwise
; nothing changes.
parseColour:
  mov al, [si]
  call hexDigitValue
  jc .done
  mov ah, al
  mov al, [si + 1]
  call hexDigitValue
  jc .done
  mov cl, 4
  shl ah, cl
  or al, ah
  mov [textAttribute], al
  inc si
  inc si
.done:
  ret

; SI at the command character. Returns CF set (nothing to paint) unless the
; command leaves the paint.
runPresentationCommand:
  mov bx, si                ; where the command stands, for the guard
  lodsb
  cmp al, 'U'
  jne .guarded
  cmp word [topLine], 0
  je .nothing
.guarded:
  mov di, repeatingCommands
  mov cx, repeatingCommandCount
  push ax
  repne scasb
  pop ax
  jne .act
  call guardAllow
  jnc .act
  ; refused: consume what the command would have consumed
  cmp al, 'X'
  jne .refusedSearch
  cmp byte [si], argumentOpen
  jne .nothing
  inc si
  jmp .skipArgument
.refusedSearch:
  cmp al, argumentOpen
  jne .nothing
.skipArgument:
  xor cx, cx
  call readArgument
.nothing:
  stc
  ret
.act:
  mov di, commandCharacters
  mov cx, commandCount
  push ax
  repne scasb
  pop ax
  jne .digits
  sub di, commandCharacters + 1
  shl di, 1
  jmp [commandActions + di]
.digits:
  cmp al, labelCommandFirst
  jb .nothing
  cmp al, labelCommandLast
  ja .nothing
  mov [pendingLabel], al
  stc
  ret

; The commands whose effect repaints the view they act from.
repeatingCommands: db repeatingCommands.text
repeatingCommandCount equ $ - repeatingCommands

; The one-character commands and their handlers, both in the order of the
; command table; each handler is named here by its character (a byte that
; is no letter by x and its hex code).
%define commandAction.S commandScrollForward
%define commandAction.B commandScrollBackward
%define commandAction.Z commandGoToTopLater
%define commandAction.Q commandQuit
%define commandAction.O commandHide
%define commandAction.N commandShow
%define commandAction.P commandRestrict
%define commandAction.R commandRelease
%define commandAction.H commandTitle
%define commandAction.F commandFooter
%define commandAction.W commandWait
%define commandAction.U commandScrollUp
%define commandAction.D commandScrollDown
%define commandAction.T gotoTop
%define commandAction.X commandRun
%define commandAction.x7B commandSearch
commandCharacters: db presentationCommandCharacters.text
commandCount equ $ - commandCharacters
commandActions:
  presentationCommandActions

commandScrollForward:
  mov al, scrollForwardRequest
  jmp setAutoScrollRequest
commandScrollBackward:
  mov al, scrollBackwardRequest
  jmp setAutoScrollRequest
commandGoToTopLater:
  mov al, goToTopRequest
setAutoScrollRequest:
  mov [autoScrollRequest], al
  stc
  ret
commandQuit:
  mov byte [quitRequest], requestSet
  stc
  ret
commandHide:
  mov al, requestSet
  jmp setOutputHidden
commandShow:
  xor al, al
setOutputHidden:
  mov [outputHidden], al
  stc
  ret
commandRestrict:
  mov al, 1
  jmp setKeysRestricted
commandRelease:
  xor al, al
setKeysRestricted:
  mov [keysRestricted], al
  stc
  ret

; "H": the title blanked, then the braced argument, then row 0 drawn.
commandTitle:
  mov di, titleBuffer
  mov cx, titleBufferSize
  mov bx, screenColumns
  mov bp, drawTitleRow
  jmp replaceRow
; "F": the same with the replaceable part of the status template.
commandFooter:
  mov di, statusTemplate
  mov cx, statusReplaceable
  mov bx, cx
  mov bp, drawStatusRow
replaceRow:
  push di
  mov al, ' '
  rep stosb
  pop di
  lodsb
  cmp al, argumentOpen
  jne .done
  mov cx, bx
  call readArgument
  call bp
.done:
  stc
  ret

; "W": the waiting keys dropped, then one key; Esc ends the program.
commandWait:
  mov ah, 01h
  int 16h
  jz .wait
  xor ah, ah
  int 16h
  jmp commandWait
.wait:
  xor ah, ah
  int 16h
  cmp al, esc
  jne .goOn
  jmp quitViewer
.goOn:
  call guardReset
  stc
  ret

; "U" and "D": the paint is abandoned first, then the one-line scroll paints
; the line that comes in (whose own commands may take control), then the
; redraw.
commandScrollUp:
  mov sp, stackBase
  call scrollUpOne
  jmp redrawScreen
commandScrollDown:
  mov sp, stackBase
  call scrollDownOne
  jmp redrawScreen

; "X": the command runs, then the view goes to the top.
commandRun:
  mov sp, stackBase
  call runCommand
  jmp gotoTop

; "{": the argument becomes the search string, the view moves one line
; down and the search starts there.
commandSearch:
  mov di, searchField + 1
  mov cx, 63
  call readArgument
  mov byte [di + bx], 0
  cmp bx, 63
  jae .stored
  mov byte [di + bx + 1], 0
.stored:
  inc word [topLine]
  or bx, bx
  jnz startSearch
  jmp redrawScreen

; The argument bytes from SI up to "}" or CR (consumed, not stored): at
; most CX of them are stored from DI on. BX = how many were stored.
readArgument:
  xor bx, bx
.byte:
  lodsb
  cmp al, argumentClose
  je .done
  cmp al, cr
  je .done
  cmp bx, cx
  jae .byte
  mov [di + bx], al
  inc bx
  jmp .byte
.done:
  ret
