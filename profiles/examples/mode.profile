# mode WIDTH HEIGHT BITS: one display mode, in enumeration order.
mode 640 480 16
mode 800 600 32
