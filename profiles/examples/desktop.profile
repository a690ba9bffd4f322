# desktop WIDTH HEIGHT BITS: the current display mode (defaults to the last mode line).
desktop 1280 1024 32
