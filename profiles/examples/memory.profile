# memory: total and free video memory in bytes.
memory total=8388608 free=4194304
