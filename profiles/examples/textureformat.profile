# textureformat: one texture pixel format. flags are DDPF_* bits (DDPF_ALPHAPIXELS 0x1,
# DDPF_FOURCC 0x4, DDPF_PALETTEINDEXED8 0x20, DDPF_RGB 0x40); r, g, b, a are the channel masks;
# fourcc is optional.
textureformat flags=0x60 bits=8
textureformat flags=0x40 bits=16 r=0xf800 g=0x7e0 b=0x1f
textureformat flags=0x41 bits=32 r=0xff0000 g=0xff00 b=0xff a=0xff000000
