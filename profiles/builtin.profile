# The machine that enumeration reports when DEMO3D_PROFILE is not set.
# One record a line; the order of the lines is the order of enumeration.

# The primary display, reported without a GUID.
driver name="display" description="Primary Display Driver"

# Three devices: software, hardware-class, and the reference rasterizer (software).
# Full-screen programs skip the reference rasterizer and take the last device (hardware-class);
# windowed programs take software devices only.
device name="RGB Emulation" description="Software RGB rasterizer" guid={D3D0A001-6C1E-4B57-9E0B-5D3A00000001} hardware=0 renderdepths=16,24,32 zdepths=16,24,32 rastercaps=0x31 texturecaps=0x5 filtercaps=0x3 shadecaps=0xa srcblendcaps=0x3f destblendcaps=0x3f zcmpcaps=0xff mintexture=1 maxtexture=2048
device name="Accelerated Rasterizer" description="Hardware-class rasterizer" guid={D3D0A001-6C1E-4B57-9E0B-5D3A00000002} hardware=1 renderdepths=16,32 zdepths=16,24,32 rastercaps=0x40031 texturecaps=0x7 filtercaps=0x3 shadecaps=0xa srcblendcaps=0x3f destblendcaps=0x3f zcmpcaps=0xff mintexture=1 maxtexture=2048
device name="Reference Rasterizer" description="Reference software rasterizer" guid={D3D0A001-6C1E-4B57-9E0B-5D3A00000003} hardware=0 renderdepths=16,24,32 zdepths=16,24,32 rastercaps=0x40031 texturecaps=0x5 filtercaps=0x3 shadecaps=0xa srcblendcaps=0x3f destblendcaps=0x3f zcmpcaps=0xff mintexture=1 maxtexture=2048

# Display modes: the second-to-last one accepted is 800x600x32.
mode 640 480 16
mode 800 600 16
mode 1024 768 16
mode 640 480 32
mode 800 600 32
mode 1024 768 32
desktop 1024 768 32
memory total=16777216 free=16777216

# Z-buffer formats: the first plain one (flags exactly DDPF_ZBUFFER) is 16-bit.
zformat flags=0x400 bits=16 zmask=0xffff
zformat flags=0x4400 bits=32 zmask=0xffffff00 stencil=8 stencilmask=0xff
zformat flags=0x400 bits=32 zmask=0xffffffff

# Texture formats: palettised first; the first 16-bit one is 565, the first 32-bit one X888.
textureformat flags=0x60 bits=8
textureformat flags=0x40 bits=16 r=0xf800 g=0x7e0 b=0x1f
textureformat flags=0x41 bits=16 r=0x7c00 g=0x3e0 b=0x1f a=0x8000
textureformat flags=0x41 bits=16 r=0xf00 g=0xf0 b=0xf a=0xf000
textureformat flags=0x40 bits=32 r=0xff0000 g=0xff00 b=0xff
textureformat flags=0x41 bits=32 r=0xff0000 g=0xff00 b=0xff a=0xff000000

# The system keyboard.
keyboard name="Keyboard" guid={6F1D2B61-D5A0-11CF-BFC7-444553540000}
