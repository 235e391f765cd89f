; KEYFEED PROGRAM: a test-only DOS program that starts PROGRAM with the
; keyboard service (INT 16h) serving a key script, and writes the screen to
; files at marks in the script. When PROGRAM has ended, EXIT.BIN holds its
; exit code and termination type (the two bytes of INT 21h function 4Dh).
;
; The script is the file KEYS.BIN in the current folder, records one after
; the other:
;   'K' ascii scan   a key
;   'M'              at the next key read: the screen goes to SCR000.BIN,
;                    SCR001.BIN...: the 4,000 bytes of video memory page 0,
;                    then the cursor's row and column (2 bytes), then the
;                    VGA's attribute mode control register (bit 3 set
;                    while attribute bit 7 blinks; 08h on a monochrome card)
;   'W' n            the next key comes after n timer ticks
; Once the script is used up every key read gives Esc, so that the program
; ends. Functions 00h/10h (read) and 01h/11h (look) are served from the
; script; every other function goes to the keyboard service as it was.

        cpu 8086
        org 100h

scriptLimit equ 8192
stackBytes equ 512

start:  mov sp, stackEnd
        ; keep only this program's memory: the rest is for PROGRAM
        mov ah, 4Ah
        mov bx, (programEnd - start + 100h + 15) / 16
        int 21h
        call readScript
        jc .noScript
        call programName
        ; the keyboard service goes through us from here on
        mov ax, 3516h
        int 21h
        mov [oldKeyboard], bx
        mov [oldKeyboard + 2], es
        mov ax, 2516h
        mov dx, keyboard
        int 21h
        ; run PROGRAM with an empty command tail and our environment
        mov [execBlock + 4], cs
        mov [execBlock + 8], cs
        mov [execBlock + 12], cs
        mov [savedSp], sp
        mov ax, cs
        mov es, ax
        mov bx, execBlock
        mov dx, program
        mov ax, 4B00h
        int 21h
        cli
        mov ax, cs
        mov ss, ax
        mov sp, [cs:savedSp]
        sti
        mov ds, ax
        mov es, ax
        jc .notStarted
        mov ah, 4Dh
        int 21h
        mov [exitCode], ax
        call writeExitCode
.notStarted:
        push ds
        lds dx, [oldKeyboard]
        mov ax, 2516h
        int 21h
        pop ds
        mov ax, 4C00h
        int 21h
.noScript:
        mov dx, noScriptMessage
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h

; Reads KEYS.BIN into the script buffer; carry set when it cannot.
readScript:
        mov ax, 3D00h
        mov dx, scriptName
        int 21h
        jc .done
        mov bx, ax
        mov ah, 3Fh
        mov cx, scriptLimit
        mov dx, script
        int 21h
        jc .done
        mov [scriptSize], ax
        mov ah, 3Eh
        int 21h
        clc
.done:  ret

; The first word of the command tail, NUL-terminated, into "program".
programName:
        mov si, 81h
        mov di, program
.skip:  lodsb
        cmp al, ' '
        je .skip
.copy:  cmp al, ' '
        je .end
        cmp al, 0Dh
        je .end
        stosb
        lodsb
        jmp .copy
.end:   mov byte [di], 0
        ret

; EXIT.BIN: the two bytes of exitCode.
writeExitCode:
        mov ah, 3Ch
        xor cx, cx
        mov dx, exitName
        int 21h
        jc .done
        mov bx, ax
        mov ah, 40h
        mov cx, 2
        mov dx, exitCode
        int 21h
        mov ah, 3Eh
        int 21h
.done:  ret

; The keyboard service.
keyboard:
        cmp ah, 00h
        je .read
        cmp ah, 10h
        je .read
        cmp ah, 01h
        je .look
        cmp ah, 11h
        je .look
        jmp far [cs:oldKeyboard]
.read:  call enterOwnStack
        call readKey
        jmp .leave
.look:  call enterOwnStack
        call lookKey
.leave: ; AX and the zero flag are the result; back on the caller's stack
        mov [cs:resultAx], ax
        pushf
        pop word [cs:resultFlags]
        pop es
        pop ds
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        cli
        mov ss, [cs:callerSs]
        mov sp, [cs:callerSp]
        sti
        mov ax, [cs:resultAx]
        ; the zero flag goes into the flags that IRET takes back
        push bp
        mov bp, sp
        and word [bp + 6], 0FFBFh
        test word [cs:resultFlags], 40h
        jz .clear
        or word [bp + 6], 40h
.clear: pop bp
        iret

; Moves onto the service's own stack, saving the caller's registers there.
enterOwnStack:
        pop word [cs:returnTo]
        mov [cs:callerSs], ss
        mov [cs:callerSp], sp
        cli
        push cs
        pop ss
        mov sp, serviceStackEnd
        sti
        push bx
        push cx
        push dx
        push si
        push di
        push ds
        push es
        push cs
        pop ds
        push cs
        pop es
        jmp [returnTo]

; The next key of the script, after its marks and pauses; Esc at the end.
readKey:
.next:  mov si, [position]
        cmp si, [scriptSize]
        jae .escape
        mov al, [script + si]
        cmp al, 'K'
        je .key
        cmp al, 'M'
        je .mark
        cmp al, 'W'
        je .wait
        inc word [position]     ; an unknown record: skipped
        jmp .next
.key:   mov ax, [script + si + 1] ; AL = ASCII code, AH = scan code
        add word [position], 3
        ret
.mark:  call dumpScreen
        inc word [position]
        jmp .next
.wait:  call waitElapsed
        jnc .waitAgain
        add word [position], 2
        jmp .next
.waitAgain:
        sti
        hlt
        jmp .next
.escape: mov ax, 011Bh
        ret

; Whether a key is waiting: zero flag set when not, else AX is the key.
; Marks in front of a key are looked past (they are written at the read);
; marks in front of a pause are written now, as the pause begins.
lookKey:
        mov si, [position]
.next:  cmp si, [scriptSize]
        jae .escape
        mov al, [script + si]
        cmp al, 'K'
        je .key
        cmp al, 'W'
        je .wait
        inc si                  ; a mark (or an unknown record)
        jmp .next
.key:   mov ax, [script + si + 1]
        jmp keyWaiting
.wait:  call takeMarks
        call waitElapsed
        jnc .none
        add word [position], 2
        mov si, [position]
        jmp .next
.none:  cmp ax, ax              ; zero flag set: nothing waiting
        ret
.escape: mov ax, 011Bh
        jmp keyWaiting

; Clears the zero flag (a key is waiting) and keeps AX.
keyWaiting:
        push ax
        xor ax, ax
        inc ax
        pop ax
        ret

; Writes the screen for every mark from "position" up to the pause at SI.
takeMarks:
.next:  cmp [position], si
        jae .done
        push si
        mov si, [position]
        cmp byte [script + si], 'M'
        jne .skip
        call dumpScreen
.skip:  inc word [position]
        pop si
        jmp .next
.done:  ret

; For the pause at "position": carry set once its ticks have passed. The
; pause starts at its first look.
waitElapsed:
        push ds
        mov ax, 40h
        mov ds, ax
        mov ax, [6Ch]           ; the BIOS tick count, low word
        pop ds
        cmp byte [waiting], 0
        jne .started
        mov [waitStart], ax
        mov byte [waiting], 1
.started:
        sub ax, [waitStart]
        mov si, [position]
        mov bl, [script + si + 1]
        xor bh, bh
        cmp ax, bx
        jb .notYet
        mov byte [waiting], 0
        stc
        ret
.notYet: clc
        ret

; SCRnnn.BIN: the 4,000 bytes of page 0, the cursor's row and column and
; the attribute mode control register.
dumpScreen:
        mov byte [modeControl], 08h
        mov ah, 0Fh
        int 10h
        mov bx, 0B800h
        cmp al, 7
        jne .colour
        mov bx, 0B000h
        jmp .segment
.colour: call readModeControl
.segment: mov [videoSegment], bx
        mov ah, 03h
        xor bh, bh
        int 10h
        mov [cursor], dh
        mov [cursor + 1], dl
        ; the name from the counter
        mov ax, [screens]
        mov bl, 100
        div bl
        add al, '0'
        mov [screenName + 3], al
        mov al, ah
        xor ah, ah
        mov bl, 10
        div bl
        add ax, '00'
        mov [screenName + 4], ax
        inc word [screens]
        mov ah, 3Ch
        xor cx, cx
        mov dx, screenName
        int 21h
        jc .done
        mov bx, ax
        push ds
        mov ds, [videoSegment]
        xor dx, dx
        mov cx, 4000
        mov ah, 40h
        int 21h
        pop ds
        mov ah, 40h
        mov cx, 3
        mov dx, cursor
        int 21h
        mov ah, 3Eh
        int 21h
.done:  ret

; The attribute controller's register 10h into modeControl: the status
; port's read sets the controller to take an index, 30h is the index with
; the display left on, and the read after it resets the controller again.
readModeControl:
        push dx
        mov dx, 3DAh
        in al, dx
        mov dx, 3C0h
        mov al, 30h
        out dx, al
        inc dx
        in al, dx
        mov [modeControl], al
        mov dx, 3DAh
        in al, dx
        mov dx, 3C0h
        mov al, 20h
        out dx, al
        pop dx
        ret

scriptName db 'KEYS.BIN', 0
exitName db 'EXIT.BIN', 0
screenName db 'SCR000.BIN', 0
noScriptMessage db 'keyfeed: no KEYS.BIN', 13, 10, '$'
oldKeyboard dw 0, 0
execBlock dw 0, emptyTail, 0, 5Ch, 0, 6Ch, 0
emptyTail db 0, 13
savedSp dw 0
callerSs dw 0
callerSp dw 0
returnTo dw 0
resultAx dw 0
resultFlags dw 0
position dw 0
scriptSize dw 0
screens dw 0
waitStart dw 0
waiting db 0
videoSegment dw 0
cursor db 0, 0
modeControl db 0
exitCode dw 0
program times 80 db 0

        align 2
serviceStack times 256 db 0
serviceStackEnd:
stack   times stackBytes db 0
stackEnd:
script  times scriptLimit db 0
programEnd:
