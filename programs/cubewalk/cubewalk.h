// cubewalk: a full-screen walk with the arrow keys around a textured box, while a two-sided,
// vertex-coloured triangle spins between the viewer and the box. Escape ends it.
#pragma once

namespace cubewalk {

// Start-up, frame loop and shutdown: the whole run of the program.
void Main();

// The six faces of the box as strips of four pre-lit vertices, the spinner's two triangles,
// and both world matrices as the identity.
void buildscene();

// Shows the cursor and gives back the texture, the keyboard and the DirectX objects in the
// release order; a failing step raises RuntimeError.
void shutdown();

} // namespace cubewalk
