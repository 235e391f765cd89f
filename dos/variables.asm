; The low part of the stack area: the viewer's own variables, its texts
; and the code that did not fit in the code areas. The stack grows down
; towards this part from stackTop.

guardSegment: dw 0          ; where the repetition guard's table lives
keptParagraphs: dw 0        ; the image and the guard's table, in paragraphs
scanEnd: dw 0               ; one past the last byte a scan may read
tickMask: dw 0
fieldStart: dw 0
fieldPosition: db 0
scanLabel: db 0
scanTest: dw 0
messageShown: db 0          ; 1: a message, failureShown: a write-out's failure
failureShown equ 2
statusMessage: times screenColumns db 0

cannotWrite: db cannotWrite.text
cannotWriteSize equ $ - cannotWrite

; Why a write-out failed, by DOS error code: code, length, text.
writeReasons:
  writeReasonRows

comspec: db comspec.text
comspec.length equ $ - comspec

askHeader: db askHeader.text
askHeaderSize equ $ - askHeader
askQuestion: db askQuestion.text
askQuestionSize equ $ - askQuestion
colon: db askHeaderEnd.text

; The repetition guard: a count word and up to guardCapacity entries of
; three words (the command's address, topLine, columnOffset), in a segment
; of its own directly above the image. Every chain that repeats no entry is
; finite; the table holds the longest a reader will meet (a one-line scroll
; on each of 2,048 lines), so that such a chain runs to its end.
guardCapacity equ 2048
guardParagraphs equ (2 + guardCapacity * 6 + 15) / 16

; Once at start: where the image ends, the guard's table emptied, the end
; of the text for the scans.
prepareRun:
  mov ax, [lineCount]
  shl ax, 1
  xor dx, dx
  add ax, [lineTableAddress]
  adc dx, dx
  add ax, 15
  adc dx, 0
  mov cl, 4
  shr ax, cl
  mov cl, 12
  shl dx, cl
  or ax, dx                 ; the image's paragraphs above the segment start
  mov bx, cs
  add bx, ax
  mov [guardSegment], bx
  add ax, guardParagraphs
  mov [keptParagraphs], ax
  mov bx, [lineCount]
  dec bx
  call lineStart
  mov [scanEnd], si
; A command key was read, the reader answered a pause, or an auto-scroll
; run waited: every command may act again. Keeps every register.
guardReset:
  push es
  mov es, [guardSegment]
  mov word [es:0], 0
  pop es
  ret

; The document command at BX may act with the view as it stands: CF clear.
; CF set when it has acted from this view since the reader last had
; control, or when the table is full. Keeps AX, DX and SI.
guardAllow:
  push ax
  push dx
  push es
  mov es, [guardSegment]
  mov ax, [topLine]
  mov dx, [columnOffset]
  mov cx, [es:0]
  mov di, 2
  jcxz .new
.look:
  cmp [es:di], bx
  jne .other
  cmp [es:di + 2], ax
  jne .other
  cmp [es:di + 4], dx
  je .refuse
.other:
  add di, 6
  loop .look
  cmp word [es:0], guardCapacity
  jae .refuse
.new:
  mov [es:di], bx
  mov [es:di + 2], ax
  mov [es:di + 4], dx
  inc word [es:0]
  clc
  jmp .done
.refuse:
  stc
.done:
  pop es
  pop dx
  pop ax
  ret

; Shows the command in the tail and waits for the reader's answer: ZF set
; when it was y or Y.
readerAgrees:
  mov cl, [commandTail]     ; the command: up to its count, or to a NUL
  sub cl, 3
  xor ch, ch
  mov di, commandTail + 4
  mov bx, di
  jcxz .measured
  xor al, al
  repne scasb
  jne .measured
  dec di
.measured:
  sub di, bx                ; DI = the command's length
  mov ax, di
  add ax, screenColumns - 1
  mov cl, screenColumns
  div cl                    ; AL = its rows
  or al, al
  jnz .rows
  inc ax
.rows:
  mov ch, textWindowBottom
  sub ch, al                ; CH = the top row of the question
  push cx
  mov ax, 0700h
  mov bh, askAttribute
  xor cl, cl
  mov dx, (statusRow << 8) | (screenColumns - 1)
  int 10h
  pop dx
  xor dl, dl
  push dx
  mov si, askHeader
  mov cx, askHeaderSize
  call writeAskCells
  push di
  push dx
  call findInterpreter      ; its path (DS = the environment) and ":"
  mov si, dx
  pop dx
  jc .colon
.path:
  lodsb
  or al, al
  jz .colon
  cmp dl, screenColumns - 1  ; the path shown as far as the row holds it
  jae .path
  dec si
  mov cx, 1
  call writeAskCells
  jmp .path
.colon:
  push cs
  pop ds
  mov si, colon
  mov cx, 1
  call writeAskCells
  pop di
  pop dx
  inc dh
  mov si, commandTail + 4
  mov cx, di
  call writeAskCells
  mov dx, statusRow << 8
  mov si, askQuestion
  mov cx, askQuestionSize
  call writeAskCells
  call setCursorBios
.drop:                      ; keys typed before the question answer nothing
  mov ah, 01h
  int 16h
  jz .answer
  xor ah, ah
  int 16h
  jmp .drop
.answer:
  xor ah, ah
  int 16h
  or al, 20h
  cmp al, 'y'
  ret

