# zformat: one z-buffer pixel format. flags are DDPF_* bits (DDPF_ZBUFFER 0x400,
# DDPF_STENCILBUFFER 0x4000); bits is the z-buffer bit depth; stencil and stencilmask are optional.
zformat flags=0x400 bits=16 zmask=0xffff
zformat flags=0x4400 bits=32 zmask=0xffffff00 stencil=8 stencilmask=0xff
