; Exercises the video services of the small PC: mode query, cursor placement
; and query, cell writes, teletype, window scrolls and clears, DOS printing,
; and a direct store into video memory between CLI and STI after a wait on
; the CRT status port. Ends with the video mode as its exit code.
        org 100h
start:  mov ah, 0Fh             ; video mode into AL, columns into AH
        int 10h
        mov [mode], al
        mov [columns], ah
        ; rows 1 to 3 filled with "1", "2", "3" in attribute 1Fh
        mov dh, 1
.fill:  mov ah, 02h
        xor bh, bh
        xor dl, dl
        int 10h
        mov al, dh
        add al, '0'
        mov ah, 09h
        mov bx, 001Fh
        mov cx, 80
        int 10h
        inc dh
        cmp dh, 4
        jb .fill
        ; rows 1 to 3, columns 0 to 9, up one line: row 3 blanked with 4Eh
        mov ax, 0601h
        mov bh, 4Eh
        mov cx, 0100h
        mov dx, 0309h
        int 10h
        ; rows 1 to 3, columns 70 to 79, down one line: row 1 blanked with 2Ah
        mov ax, 0701h
        mov bh, 2Ah
        mov cx, 0146h
        mov dx, 034Fh
        int 10h
        ; row 5 cleared whole with 70h
        mov ax, 0700h
        mov bh, 70h
        mov cx, 0500h
        mov dx, 054Fh
        int 10h
        ; three "A" in 1Eh at row 2, column 20; the cursor stays
        mov ah, 02h
        xor bh, bh
        mov dx, 0214h
        int 10h
        mov ax, 0941h
        mov bx, 001Eh
        mov cx, 3
        int 10h
        mov ah, 03h
        xor bh, bh
        int 10h
        mov [cursor], dx
        ; teletype "hi" from there keeps the cells' attribute
        mov ax, 0E68h
        int 10h
        mov ax, 0E69h
        int 10h
        ; the cursor read back is written at row 7: row, column as letters
        mov ah, 02h
        xor bh, bh
        mov dx, 0700h
        int 10h
        mov al, [cursor + 1]
        add al, 'a'
        mov ah, 09h
        mov bx, 0007h
        mov cx, 1
        int 10h
        mov ah, 02h
        mov dx, 0701h
        int 10h
        mov al, [cursor]
        add al, 'a'
        mov ah, 09h
        mov cx, 1
        int 10h
        ; DOS print at row 8
        mov ah, 02h
        mov dx, 0800h
        int 10h
        mov dx, message
        mov ah, 09h
        int 21h
        ; a direct store of "Z" in 2Fh at row 10, column 0, and a byte
        ; store of attribute 5Ch at row 10, column 1
        mov ax, 0B800h
        cmp byte [mode], 7
        jne .colour
        mov ax, 0B000h
.colour: mov es, ax
        mov dx, 03DAh
        cmp byte [mode], 7
        jne .wait
        mov dx, 03BAh
.wait:  in al, dx
        test al, 1
        jnz .wait
.wait2: in al, dx
        test al, 1
        jz .wait2
        cli
        mov word [es:10 * 160], 2F5Ah
        sti
        mov byte [es:10 * 160 + 3], 5Ch
        ; a word read back from video memory goes to row 10, column 2
        mov ax, [es:10 * 160]
        mov [es:10 * 160 + 4], ax
        mov ah, 4Ch
        mov al, [mode]
        int 21h

mode    db 0
columns db 0
cursor  dw 0
message db 'printed', 13, 10, 'next$'
