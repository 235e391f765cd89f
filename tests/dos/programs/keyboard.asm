; Exercises the keyboard and timer services: polls for a key until one is
; waiting, reads it, writes its ASCII code and scan code as cells on row 0
; (character = ASCII code, attribute = scan code), and stops at Esc. Ends
; with the low byte of the tick count as its exit code.
        org 100h
start:  xor di, di              ; column
.poll:  mov ah, 01h
        int 16h
        jz .poll
        mov ah, 00h
        int 16h
        push ax
        mov ah, 02h
        xor bh, bh
        xor dh, dh
        mov dx, di
        int 10h
        pop ax
        push ax
        mov bl, ah              ; the scan code as the attribute
        mov ah, 09h
        mov cx, 1
        int 10h
        inc di
        pop ax
        cmp al, 1Bh
        jne .poll
        mov ah, 00h
        int 1Ah
        mov al, dl
        mov ah, 4Ch
        int 21h
