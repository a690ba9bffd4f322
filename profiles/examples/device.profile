# device: one Direct3D device. hardware=1 reports a non-zero colour model in the hardware
# description. renderdepths and zdepths list bit counts (8, 16, 24, 32). The caps fields are
# the D3DPRASTERCAPS_*, D3DPTEXTURECAPS_*, D3DPTFILTERCAPS_*, D3DPSHADECAPS_*, D3DPBLENDCAPS_*
# and D3DPCMPCAPS_* bits; mintexture and maxtexture bound the texture sides.
device name="Reference Rasterizer" description="Reference software rasterizer" guid={D3D0A001-6C1E-4B57-9E0B-5D3A00000003} hardware=0 renderdepths=16,24,32 zdepths=16 rastercaps=0x31 texturecaps=0x5 filtercaps=0x3 shadecaps=0xa srcblendcaps=0x3f destblendcaps=0x3f zcmpcaps=0xff mintexture=1 maxtexture=1024
