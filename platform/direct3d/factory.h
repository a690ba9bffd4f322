// How the DirectDraw object hands out its Direct3D interface.
#pragma once

#include "platform/direct3d/d3d.h"

// Creates the Direct3D object of a DirectDraw object (what QueryInterface(IID_IDirect3D3) on
// IDirectDraw4 gives). On success *out holds one reference and the Direct3D object keeps ddraw
// alive; on failure *out is null and the HRESULT says why.
HRESULT createdirect3d(IDirectDraw4* ddraw, IDirect3D3** out);
