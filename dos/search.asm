; Text search and label jumps over the one scan order of the document.
;
; A test runs from SI up to the next CR or the end of the text (scanEnd)
; and returns CF set on success, with DI = the position it reports.

findText:
  mov si, findPrompt
  call writePrompt
  mov dx, (statusRow << 8) | searchFieldColumn
  call setCursorBios
  mov si, searchField
  call editField
  cmp al, esc
  je .redraw
  cmp byte [searchField + 1], 0
  je .redraw
  mov bp, showNotFound      ; the reader asked: a failure is told
  jmp searchFromView
.redraw:
  jmp redrawScreen

; The string in searchField from topLine, one byte after columnOffset; for
; the document's search command, which fails silently.
startSearch:
  mov bp, redrawScreen
; The same, going on at BP when nothing holds the string.
searchFromView:
  mov di, searchField + 1
  mov cx, searchSlots
  xor al, al
  repne scasb
  jne .noSearch             ; 63 characters and no NUL among them
  sub di, searchField + 2
  jz .noSearch
  mov [searchLength], di
  mov si, searchField + 1
  mov cx, di
.upper:
  mov al, [si]
  call upperCase
  mov [si], al
  inc si
  loop .upper
  mov word [scanTest], matchInLine
  call scanFromView
  jnc .notFound
  xor ax, ax
  jmp showLine
.notFound:
  jmp bp
.noSearch:
  jmp redrawScreen

findNext:
  cmp byte [searchField + 1], 0
  je .redraw
  mov word [scanTest], matchInLine
  mov bx, [topLine]
  inc bx
  xor ax, ax
  xor dx, dx
  call scanDocument
  jnc showNotFound
  xor ax, ax
  jmp showLine
.redraw:
  jmp redrawScreen

; The view stays; the status row says "Not found: " and the search string
; until the next command key.
showNotFound:
  mov di, statusMessage
  mov cx, screenColumns
  mov al, ' '
  rep stosb
  mov di, statusMessage
  mov si, notFound
  mov cx, notFoundSize
  rep movsb
  mov si, searchField + 1
  mov cx, searchSlots
.copy:
  lodsb
  or al, al
  jz .shown
  stosb
  loop .copy
.shown:
  mov byte [messageShown], 1
  jmp redrawScreen

; AL = the label character.
jumpToLabel:
  mov [scanLabel], al
  mov word [scanTest], scanLineForLabel
  call scanFromView
  jnc showLine.redraw
  mov ax, di
  mov di, bx
  shl di, 1
  add di, [lineTableAddress]
  sub ax, [di]
showLine:                   ; columnOffset = AX, topLine = BX
  mov [columnOffset], ax
  mov [topLine], bx
.redraw:
  jmp redrawScreen

; A scan from topLine with the start offset columnOffset + 1.
scanFromView:
  mov bx, [topLine]
  mov ax, [columnOffset]
  xor dx, dx
  add ax, 1
  adc dx, 0

; The document scan: line BX from DX:AX bytes after its start (when BX is a
; document line), then the lines after it to the last, then lines 1 to BX.
; CF set on success with BX = the line and DI = the reported position.
scanDocument:
  mov cx, [lineCount]
  dec cx
  dec cx
  jl .none                  ; CX = the last document line
  or bx, bx
  jl .forward
  cmp bx, cx
  jg .forward
  or dx, dx
  jnz .forward
  push bx
  call lineStart
  add si, ax
  pop bx
  jc .forward
  cmp si, [scanEnd]
  jae .forward
  call runTest
  jc .found
.forward:
  push bx                   ; the start line, for the wrap pass
  or bx, bx
  jge .next
  mov bx, -1
.next:
  inc bx
  cmp bx, cx
  jg .wrap
  call testLine
  jc .foundPopped
  jmp .next
.wrap:
  pop ax
  cmp ax, cx
  jle .wrapEnd
  mov ax, cx
.wrapEnd:
  mov bx, 1
.wrapLine:
  cmp bx, ax
  jg .none
  push ax
  call testLine
  pop ax
  jc .found
  inc bx
  jmp .wrapLine
.foundPopped:
  pop ax
.found:
  stc
  ret
.none:
  clc
  ret

; The test from the start of line BX; keeps BX and CX.
testLine:
  push bx
  call lineStart
  pop bx
runTest:
  push bx
  push cx
  call [scanTest]
  pop cx
  pop bx
  ret

; SI = lineStart(BX).
lineStart:
  shl bx, 1
  add bx, [lineTableAddress]
  mov si, [bx]
  ret

; AL with "a" to "z" folded onto "A" to "Z".
upperCase:
  cmp al, 'a'
  jb .done
  cmp al, 'z'
  ja .done
  sub al, 20h
.done:
  ret

; The text test: the searchLength characters of searchField from SI on,
; before the next CR; only the text's letters are folded.
matchInLine:
  mov cx, [searchLength]
  jcxz .none
.candidate:
  cmp si, [scanEnd]
  jae .none
  lodsb
  cmp al, cr
  je .none
  call upperCase
  cmp al, [searchField + 1]
  jne .candidate
  mov bx, 1
.compare:
  cmp bx, cx
  je .match
  mov di, si
  add di, bx
  dec di                    ; the byte at candidate + BX
  cmp di, [scanEnd]
  jae .none
  mov al, [di]
  cmp al, cr
  je .none
  call upperCase
  cmp al, [searchField + 1 + bx]
  jne .candidate
  inc bx
  jmp .compare
.match:
  stc
  ret
.none:
  clc
  ret

; The label test: the first "~#" and scanLabel from SI on, before the next
; CR; "~~" is a literal tilde. DI = the tilde.
scanLineForLabel:
  mov dx, [scanEnd]
.walk:
  cmp si, dx
  jae .none
  mov al, [si]
  cmp al, cr
  je .none
  inc si
  cmp al, tilde
  jne .walk
  cmp si, dx
  jae .none
  mov al, [si]
  cmp al, tilde
  jne .notLiteral
  inc si
  jmp .walk
.notLiteral:
  cmp al, cr
  je .none
  cmp al, labelMark
  jne .walk
  lea di, [si + 1]
  cmp di, dx
  jae .none
  mov al, [di]
  cmp al, cr
  je .none
  cmp al, [scanLabel]
  jne .skipLabel
  lea di, [si - 1]
  stc
  ret
.skipLabel:
  inc si
  jmp .walk
.none:
  clc
  ret

notFound: db "Not found: "
notFoundSize equ $ - notFound
