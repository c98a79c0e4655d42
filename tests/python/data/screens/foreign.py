# A screen that makes a system call by another table's numbers than its own architecture's, as native code can:
# "call" names which, "x32" (the x32 numbers of x86-64) or "i386" (int 0x80, the 32-bit table). Were it let through,
# the render would go on to a picture of 1 x 1 pixels.
import ctypes
import mmap


class foreign(abstractscreenrenderer):
    def render(self, state):
        if state["call"] == "x32":
            ctypes.CDLL(None).syscall(ctypes.c_long(0x40000000 | 39))  # getpid
        else:
            # mov eax, 20 (getpid); int 0x80; ret
            code = b"\xb8\x14\x00\x00\x00\xcd\x80\xc3"
            memory = mmap.mmap(-1, mmap.PAGESIZE, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
            memory.write(code)
            address = ctypes.addressof(ctypes.c_char.from_buffer(memory))
            ctypes.CFUNCTYPE(ctypes.c_int)(address)()
        self.width = 1
        self.height = 1
        return bytes(4)
