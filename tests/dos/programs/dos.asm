; Exercises the DOS services and the program segment prefix: checks the
; PSP's fields and the environment, writes a file, writes to it again after
; opening it, gives back memory, and runs COMSPEC with "/C" and a command.
; Exit code 0 when every check passed, otherwise the number of the first
; check that failed.
        org 100h
%macro  failUnless 2            ; condition code that passes, check number
        j%1 %%passed
        mov al, %2
        jmp fail
%%passed:
%endmacro

start:  cmp word [0], 20CDh     ; INT 20h at PSP:0
        failUnless e, 1
        cmp word [2], 0A000h    ; the memory top
        failUnless e, 2
        cmp byte [5Dh], ' '     ; the two FCBs' blank names
        failUnless e, 3
        cmp byte [6Dh], ' '
        failUnless e, 3
        cmp byte [80h], 4       ; the command tail " abc"
        failUnless e, 4
        cmp word [81h], 'a' * 256 + ' '
        failUnless e, 4
        cmp byte [85h], 13
        failUnless e, 4
        mov ax, cs              ; CS = DS = ES = SS = PSP
        mov bx, ds
        cmp ax, bx
        failUnless e, 5
        mov bx, es
        cmp ax, bx
        failUnless e, 5
        mov bx, ss
        cmp ax, bx
        failUnless e, 5
        call findComspec
        failUnless nc, 6
        ; "OUT.TXT" gets "first"; opened again it gets "abc" from the start
        mov ah, 3Ch
        xor cx, cx
        mov dx, fileName
        int 21h
        failUnless nc, 7
        mov bx, ax
        mov ah, 40h
        mov cx, 5
        mov dx, first
        int 21h
        failUnless nc, 8
        cmp ax, 5
        failUnless e, 8
        mov ah, 3Eh
        int 21h
        failUnless nc, 9
        mov ax, 3D02h
        mov dx, fileName
        int 21h
        failUnless nc, 10
        mov bx, ax
        mov ah, 40h
        mov cx, 3
        mov dx, second
        int 21h
        failUnless nc, 11
        mov ah, 3Eh
        int 21h
        failUnless nc, 11
        ; a file that is not there cannot be opened: error 2, file not found
        mov ax, 3D02h
        mov dx, badName
        int 21h
        failUnless c, 12
        cmp ax, 2
        failUnless e, 12
        ; keep 1000h paragraphs, then run COMSPEC /C echo hi
        mov ah, 4Ah
        mov bx, 1000h
        int 21h
        failUnless nc, 13
        mov [block + 4], cs
        mov [block + 8], cs
        mov [block + 12], cs
        mov [savedSp], sp
        mov dx, comspec
        mov bx, block
        mov ax, 4B00h
        int 21h
        mov sp, [cs:savedSp]
        mov bx, cs
        mov ds, bx
        mov es, bx
        failUnless nc, 14
        mov ah, 4Dh
        int 21h
        cmp al, 7               ; the test's program ends with 7
        failUnless e, 15
        xor al, al
fail:   mov ah, 4Ch
        int 21h

; Copies the value of COMSPEC from the environment into "comspec"; carry
; set when the environment has none.
findComspec:
        push ds
        mov ds, [2Ch]
        xor si, si
.scan:  cmp byte [si], 0
        je .none
        cmp word [si], 'CO'
        jne .skip
        cmp word [si + 2], 'MS'
        jne .skip
        cmp word [si + 4], 'PE'
        jne .skip
        cmp word [si + 6], 'C='
        jne .skip
        add si, 8
        mov di, comspec
.copy:  lodsb
        stosb
        test al, al
        jnz .copy
        pop ds
        clc
        ret
.skip:  lodsb
        test al, al
        jnz .skip
        jmp .scan
.none:  pop ds
        stc
        ret

fileName db 'OUT.TXT', 0
badName db 'NONE.TXT', 0
first   db 'first'
second  db 'abc'
tail    db 10, '/C echo hi', 13
block   dw 0, tail, 0, 5Ch, 0, 6Ch, 0
savedSp dw 0
comspec times 80 db 0
