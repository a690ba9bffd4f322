/*
 * Copies the clears and triangle draws a Direct3D device receives into a PeerFrame, then replays
 * that frame through OpenGL into a buffer in memory. Between startrecording and stoprecording the
 * device observer hands each call to recordclear or recorddraw, which store copies of the data
 * together with a matrix already converted to OpenGL's clip space. makepeercontext needs the
 * finished frame, because it takes size, depth bits and textures from it. It also leaves its
 * context current, and the later calls draw into whichever context is current. drawpeerframe must
 * run before peerfragments, since it turns on the scissor test the draws rely on.
 */
#include "bench/peer_gl_frame.h"

#include "platform/direct3d/assembly.h"
#include "platform/direct3d/fetch.h"
#include "platform/direct3d/observer.h"
#include "platform/direct3d/scene.h"
#include "platform/direct3d/transform.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstring>

namespace bench {

namespace {

using Matrix = float[4][4]; // row-major, row vectors: v' = v * M

void tomatrix(const D3DMATRIX& m, Matrix& out) {
    // out is a reference to an array, so sizeof gives the full 64 bytes and not the size of a
    // pointer.
    std::memcpy(out, &m, sizeof out);
}

// out must be a different matrix from a and b: its elements are written while theirs are still
// being read.
void multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
}

// Direct3D's clip space (the viewport's window on x/w and y/w, 0 <= z <= w) onto OpenGL's
// (-w..w on every axis), moved by half a pixel: Direct3D samples a pixel at its integer
// coordinates, OpenGL at its centre. OpenGL's window y grows upward; the context stores its top
// row first, so the picture is the right way up without a flip of y.
void cliptogl(const d3d::ViewportMapping& v, Matrix& out) {
    std::memset(out, 0, sizeof out);
    // The window is clipWidth by clipHeight in units of x/w and y/w and OpenGL's is 2 by 2, hence
    // the scale.
    const float ax = 2 / v.clipWidth, ay = 2 / v.clipHeight;
    out[0][0] = ax;
    // With row vectors, row 3 is multiplied by w, so these offsets survive the divide. A pixel is
    // 2 / width wide in OpenGL's range, so 1 / width is half of one. For clipX = -1, clipWidth = 2
    // and width = 640, ax is 1 and the offset is 1 - 1 + 1/640: only the half pixel remains.
    out[3][0] = -v.clipX * ax - 1 + 1 / v.width;
    out[1][1] = ay;
    // clipY is the top edge, so clipY - clipHeight is the bottom one, which lands on -1. The half
    // pixel is subtracted because a move down the screen is negative in OpenGL's y.
    out[3][1] = -(v.clipY - v.clipHeight) * ay - 1 - 1 / v.height;
    // z' = 2z - w: z = 0 becomes -w and z = w stays w.
    out[2][2] = 2;
    out[3][2] = -1;
    out[3][3] = 1;
}

size_t vertexstride(DWORD format) {
    return format == D3DFVF_VERTEX ? sizeof(D3DVERTEX) : sizeof(D3DLVERTEX);
}

// Returns the index of the texture in frame.textures, adding it on first use. Textures are told
// apart by the address of their texels alone, so one shared by many draws is copied once.
int addtexture(PeerFrame& frame, const raster::Texture& t) {
    for (size_t k = 0; k < frame.textures.size(); ++k)
        if (frame.textures[k].source == t.texels) return int(k);
    PeerTexture out;
    out.source = t.texels;
    out.width = t.width;
    out.height = t.height;
    out.rgb565 = t.format == raster::Format::RGB565;
    for (int y = 0; y < t.height; ++y) {
        const uint8_t* row = t.texels + ptrdiff_t(y) * t.pitch;
        if (out.rgb565) {
            const uint16_t* words = reinterpret_cast<const uint16_t*>(row);
            // Only width texels of each row are kept. The padding that pitch allows for is
            // dropped, so the stored rows are tightly packed, as uploadtextures expects.
            out.words.insert(out.words.end(), words, words + t.width);
            continue;
        }
        // Turns the run-time format into a compile-time tag, so the loader for that format is
        // chosen once a row and not once a texel.
        raster::withformat(t.format, [&](auto tag) {
            using T = raster::PixelTraits<tag.value>;
            for (int x = 0; x < t.width; ++x)
                out.argb.push_back(T::toargb(T::load(row + x * T::bytes), t.palette));
        });
    }
    frame.textures.push_back(std::move(out));
    return int(frame.textures.size() - 1);
}

// Whether every pixel shows the colour of the frame's last colour clear.
bool onlycleared(const PeerFrame& frame, const std::vector<uint32_t>& picture) {
    const PeerClear* last = nullptr;
    for (const PeerClear& c : frame.clears)
        if (c.color) last = &c;
    if (!last) return false;
    for (uint32_t px : picture)
        if ((px & 0xFFFFFF) != (last->argb & 0xFFFFFF)) return false;
    return true;
}

void keepbackground(PeerFrame& frame, const raster::PixelBuffer& target) {
    frame.background.assign(size_t(target.width) * size_t(target.height), 0);
    raster::withformat(target.format, [&](auto tag) {
        for (int y = 0; y < target.height; ++y)
            raster::loadargbspan<tag.value>(
                target.pixels + ptrdiff_t(y) * target.pitch, target.width,
                &frame.background[size_t(y) * size_t(target.width)], target.palette);
    });
    // An empty background is the signal to drawclear that the clear's own colour is to be drawn.
    if (onlycleared(frame, frame.background)) frame.background.clear();
}

void recorddraw(PeerFrame& frame, const d3d::DrawCall& call) {
    const d3d::PipelineState& s = *call.state;
    // A refused draw leaves only the reason in unsupported and adds nothing to draws, so callers
    // have to look at unsupported before relying on the frame.
    if (call.vertexFormat == D3DFVF_TLVERTEX || !d3d::istriangletype(call.type)) {
        frame.unsupported = "a draw of pre-transformed vertices, lines or points";
        return;
    }
    frame.width = s.target.color.width;
    frame.height = s.target.color.height;
    if (frame.draws.empty()) {
        // A device that queues its draws may hold the frame's clear still: what the target
        // shows under the first draw is known once the queue is written.
        d3d::flushscene(*call.context);
        keepbackground(frame, s.target.color);
    }
    PeerDraw d;
    d.type = call.type;
    d.viewport = s.viewport;
    d.cull = s.cull;
    d.raster = s.raster;
    // The copied state must not keep a pointer to the device's texture. The index in d.texture
    // takes its place.
    d.raster.texture = nullptr;
    d.depthBuffer = s.target.depth != nullptr;
    if (s.target.depth) frame.depthBits = s.target.depth->bits;
    if (s.raster.texture && s.raster.texture->texels)
        d.texture = addtexture(frame, *s.raster.texture);

    const D3DMATRIX transform = d3d::composetransform(s.world, s.view, s.projection);
    d3d::Scratch scratch;
    // Fills scratch.clip with one entry per vertex. Only the colours and texture coordinates are
    // taken from it; positions come from the untransformed records, because OpenGL applies the
    // matrix itself.
    d3d::fetchuntransformed(call.vertexFormat, call.vertices, call.vertexCount, s, transform,
                            scratch);
    const auto* records = static_cast<const uint8_t*>(call.vertices);
    for (DWORD k = 0; k < call.vertexCount; ++k) {
        float xyz[3];
        // The records are read as raw bytes with a stride set by the format; x, y and z are the
        // first three floats of either vertex type.
        std::memcpy(xyz, records + k * vertexstride(call.vertexFormat), sizeof xyz);
        d.positions.insert(d.positions.end(), xyz, xyz + 3);
        const d3d::ClipVertex& v = scratch.clip[k];
        d.colors.insert(d.colors.end(), {v.r, v.g, v.b, v.a});
        d.texcoords.insert(d.texcoords.end(), {v.u, v.v});
    }
    // Without indices the list stays empty, which drawone takes to mean a plain run of vertices.
    if (call.indices) d.indices.assign(call.indices, call.indices + call.indexCount);

    Matrix m, fix, total;
    tomatrix(transform, m);
    cliptogl(s.viewport, fix);
    // With row vectors the left matrix applies first: model to Direct3D clip space, then on to
    // OpenGL's.
    multiply(m, fix, total);
    std::memcpy(d.matrix, total, sizeof d.matrix); // row-major rows = column-major columns
    frame.draws.push_back(std::move(d));
}

void recordclear(PeerFrame& frame, const d3d::ClearCall& call) {
    PeerClear c;
    c.rect = call.rect;
    c.color = call.flags & D3DCLEAR_TARGET;
    c.depth = call.flags & D3DCLEAR_ZBUFFER;
    c.argb = call.color;
    c.z = call.z;
    frame.clears.push_back(c);
}

// BothSrcAlpha and BothInvSrcAlpha name a pair of factors and are handled in setblend before this
// is called. What has no case of its own becomes GL_ONE.
GLenum glblend(raster::Blend b) {
    switch (b) {
    case raster::Blend::Zero:
        return GL_ZERO;
    case raster::Blend::SrcColor:
        return GL_SRC_COLOR;
    case raster::Blend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case raster::Blend::SrcAlpha:
        return GL_SRC_ALPHA;
    case raster::Blend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case raster::Blend::DestAlpha:
        return GL_DST_ALPHA;
    case raster::Blend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case raster::Blend::DestColor:
        return GL_DST_COLOR;
    case raster::Blend::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case raster::Blend::SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Lines and points never get here, as recorddraw refuses them, so what is neither strip nor fan is
// a triangle list.
GLenum glmode(D3DPRIMITIVETYPE t) {
    if (t == D3DPT_TRIANGLESTRIP) return GL_TRIANGLE_STRIP;
    if (t == D3DPT_TRIANGLEFAN) return GL_TRIANGLE_FAN;
    return GL_TRIANGLES;
}

// Never yields a mipmap filter: uploadtextures supplies level 0 alone, and a texture with missing
// levels would count as incomplete under such a filter.
GLint glfilter(raster::Filter f) {
    return f == raster::Filter::Linear ? GL_LINEAR : GL_NEAREST;
}

GLint glwrap(raster::Address a) {
    return a == raster::Address::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

void setblend(const raster::State& r) {
    if (!r.blend) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // These two source modes fix both factors, so dstBlend is not looked at.
    if (r.srcBlend == raster::Blend::BothSrcAlpha)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (r.srcBlend == raster::Blend::BothInvSrcAlpha)
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    else
        glBlendFunc(glblend(r.srcBlend), glblend(r.dstBlend));
}

// Direct3D culls by the winding on its screen (y downward). With the top row stored first the
// context keeps those windings as OpenGL sees them (checked on the pictures: the room's walls,
// seen from inside, show), so the faces Direct3D culls are the ones OpenGL calls front faces
// (counter-clockwise) when it culls counter-clockwise ones.
void setcull(d3d::Cull cull) {
    if (cull == d3d::Cull::None) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(cull == d3d::Cull::CounterClockwise ? GL_FRONT : GL_BACK);
}

void setdepth(const PeerDraw& d) {
    // Disabling the test in OpenGL also stops depth writes, so the mask and the range need no
    // setting on this path.
    if (!d.raster.depthTest || !d.depthBuffer) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    // OpenGL's eight compares are consecutive from GL_NEVER, while depthFunc counts from 1. A
    // depthFunc of 4 gives GL_NEVER + 3, which is GL_LEQUAL.
    glDepthFunc(GL_NEVER + (GLenum(d.raster.depthFunc) - 1)); // the same order of compares
    glDepthMask(d.raster.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthRange(d.viewport.minZ, d.viewport.maxZ);
}

void settexture(const PeerContext& c, const PeerDraw& d);

} // namespace

// Holds everything one replay target owns. OSMesa draws straight into pixels, so that vector must
// not be resized or freed while the context is in use.
struct PeerContext {
    OSMesaContext context = nullptr;
    std::vector<uint32_t> pixels; // BGRA bytes, top row first
    std::vector<GLuint> textures;
    GLuint background = 0; // the frame's background picture as a texture
    bool counting = false; // drawing to count fragments: no depth test
};

namespace {

void settexture(const PeerContext& c, const PeerDraw& d) {
    if (d.texture < 0) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, c.textures[size_t(d.texture)]);
    // Filters and wrapping belong to the texture object in OpenGL but to the draw's state here.
    // They are set again for each draw, since two draws may share a texture with different
    // settings.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glfilter(d.raster.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glfilter(d.raster.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glwrap(d.raster.addressU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glwrap(d.raster.addressV));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, d.raster.modulate ? GL_MODULATE : GL_REPLACE);
}

void uploadtextures(PeerContext& c, const PeerFrame& frame) {
    c.textures.resize(frame.textures.size());
    glGenTextures(GLsizei(c.textures.size()), c.textures.data());
    // Rows are packed without padding. A 565 texture 3 texels wide has rows of 6 bytes, and the
    // default alignment of 4 would make OpenGL step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t k = 0; k < frame.textures.size(); ++k) {
        const PeerTexture& t = frame.textures[k];
        glBindTexture(GL_TEXTURE_2D, c.textures[k]);
        // 565 words go up unconverted, so the peer samples the same texels as the device. The
        // others are 0xAARRGGBB, which lies in little-endian memory as B, G, R, A and so matches
        // GL_BGRA with bytes.
        if (t.rgb565)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, t.width, t.height, 0, GL_RGB,
                         GL_UNSIGNED_SHORT_5_6_5, t.words.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, t.argb.data());
    }
    if (frame.background.empty()) return;
    glGenTextures(1, &c.background);
    glBindTexture(GL_TEXTURE_2D, c.background);
    // The default minifying filter asks for mipmaps, and this texture has none. Nearest also keeps
    // each texel exact when it is drawn one to a pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 frame.background.data());
}

void drawclear(const PeerFrame& frame, const PeerClear& c) {
    glEnable(GL_SCISSOR_TEST);
    // OpenGL measures the scissor box from the bottom. On a target 480 high, a rectangle from y1 =
    // 0 to y2 = 100 starts at 380 and is 100 high.
    glScissor(c.rect.x1, frame.height - c.rect.y2, c.rect.x2 - c.rect.x1, c.rect.y2 - c.rect.y1);
    auto channel = [&](int shift) { return float((c.argb >> shift) & 0xFF) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClearDepth(c.z);
    // glClear obeys the depth mask, which a draw of an earlier replay may have left off.
    glDepthMask(GL_TRUE);
    // A background picture replaces the colour.
    const bool color = c.color && frame.background.empty();
    glClear((color ? GL_COLOR_BUFFER_BIT : 0u) | (c.depth ? GL_DEPTH_BUFFER_BIT : 0u));
}

void drawone(const PeerContext& c, const PeerFrame& frame, const PeerDraw& d) {
    const d3d::ViewportMapping& v = d.viewport;
    // The viewport's y is its top edge, and OpenGL wants the bottom one counted upward: with a
    // target 480 high, y = 20 and height 400 give 60.
    glViewport(GLint(v.x), GLint(float(frame.height) - v.y - v.height), GLsizei(v.width),
               GLsizei(v.height));
    const raster::State& r = d.raster;
    // Sets the box only. The scissor test is already on, either from drawclear or from the end of
    // drawbackground; a frame recorded without a colour clear keeps a background, so one of them
    // has run.
    glScissor(r.clipLeft, frame.height - r.clipBottom, r.clipRight - r.clipLeft,
              r.clipBottom - r.clipTop);
    glMatrixMode(GL_PROJECTION);
    // The matrix holds the whole way from model to clip space; the model-view matrix stays the
    // identity set in makepeercontext.
    glLoadMatrixf(d.matrix);
    setdepth(d);
    // Has to follow setdepth, which may just have enabled the test.
    if (c.counting) glDisable(GL_DEPTH_TEST);
    setcull(d.cull);
    setblend(r);
    settexture(c, d);
    glShadeModel(r.gouraud ? GL_SMOOTH : GL_FLAT);
    // The pointers refer to the draw's own vectors, which OpenGL reads during the draw call below,
    // so the frame must stay alive and unchanged until then.
    glVertexPointer(3, GL_FLOAT, 0, d.positions.data());
    glColorPointer(4, GL_FLOAT, 0, d.colors.data());
    glTexCoordPointer(2, GL_FLOAT, 0, d.texcoords.data());
    if (d.indices.empty())
        glDrawArrays(glmode(d.type), 0, GLsizei(d.positions.size() / 3));
    else
        glDrawElements(glmode(d.type), GLsizei(d.indices.size()), GL_UNSIGNED_SHORT,
                       d.indices.data());
}

// The background picture over the whole target, as DirectDraw's blit left it: a quad with
// the picture as its texture, one texel a pixel.
void drawbackground(const PeerContext& c, const PeerFrame& frame) {
    // With the depth test off the quad writes no depth, so what the clears put there still holds
    // for the draws. drawone sets depth, blending and culling afresh; the scissor test it does
    // not, so that is enabled again at the end.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, frame.width, frame.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, c.background);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Its top row first, at the top of the window.
    static const float corners[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    static const float texcoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The quad has no colours, and the colour pointer may still refer to an earlier draw's data.
    // GL_REPLACE takes the colour from the texture alone.
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnable(GL_SCISSOR_TEST);
}

// The observer's callbacks capture nothing and find their frame here, so only one recording can
// run at a time.
PeerFrame* recording = nullptr;

} // namespace

void startrecording(PeerFrame& frame) {
    // Set before the observer is installed, as the callbacks dereference it without a check. The
    // frame must outlive the recording, and calls are appended to whatever it already holds.
    recording = &frame;
    d3d::DeviceObserver observer;
    observer.draw = [](const d3d::DrawCall& call) { recorddraw(*recording, call); };
    observer.clear = [](const d3d::ClearCall& call) { recordclear(*recording, call); };
    d3d::setdeviceobserver(std::move(observer));
}

void stoprecording() {
    // The observer goes first, so no callback can meet the null pointer.
    d3d::setdeviceobserver({});
    recording = nullptr;
}

PeerContext* makepeercontext(const PeerFrame& frame, std::string& error) {
    auto* c = new PeerContext;
    c->context = OSMesaCreateContextExt(OSMESA_BGRA, frame.depthBits, 0, 0, nullptr);
    // Sized before OSMesaMakeCurrent, which keeps the address it is given. One 32-bit element
    // holds one pixel.
    c->pixels.resize(size_t(frame.width) * size_t(frame.height));
    if (!c->context || !OSMesaMakeCurrent(c->context, c->pixels.data(), GL_UNSIGNED_BYTE,
                                          frame.width, frame.height)) {
        error = "OSMesa could not make a " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height) + " context";
        // Also copes with a context that was never created, so both failures share this path.
        freepeercontext(c);
        return nullptr;
    }
    // Acts on the current context, so it has to come after OSMesaMakeCurrent. It makes the top row
    // the first one in memory, which cliptogl and peerpicture count on.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_LIGHTING);
    // Dithering would alter pixel values and blur the comparison with the device.
    glDisable(GL_DITHER);
    uploadtextures(*c, frame);
    return c;
}

void freepeercontext(PeerContext* c) {
    // The context goes before the pixels it draws into, and its textures go with it. A null
    // argument does nothing.
    if (c && c->context) OSMesaDestroyContext(c->context);
    delete c;
}

void drawpeerframe(PeerContext* c, const PeerFrame& frame) {
    for (const PeerClear& clear : frame.clears)
        drawclear(frame, clear);
    // Comes after the clears, which still set the depth, and before the draws, which blend and
    // paint over it.
    if (!frame.background.empty()) drawbackground(*c, frame);
    for (const PeerDraw& d : frame.draws)
        drawone(*c, frame, d);
    glFinish();
}

int64_t peerfragments(PeerContext* c, const PeerFrame& frame) {
    // The query functions are looked up at run time; if one of them is missing, the result is -1
    // before anything has been drawn.
    auto genqueries = reinterpret_cast<PFNGLGENQUERIESPROC>(OSMesaGetProcAddress("glGenQueries"));
    auto beginquery = reinterpret_cast<PFNGLBEGINQUERYPROC>(OSMesaGetProcAddress("glBeginQuery"));
    auto endquery = reinterpret_cast<PFNGLENDQUERYPROC>(OSMesaGetProcAddress("glEndQuery"));
    auto result = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(
        OSMesaGetProcAddress("glGetQueryObjectui64v"));
    auto deletequeries =
        reinterpret_cast<PFNGLDELETEQUERIESPROC>(OSMesaGetProcAddress("glDeleteQueries"));
    if (!genqueries || !beginquery || !endquery || !result || !deletequeries) return -1;
    GLuint query = 0;
    genqueries(1, &query);
    // Makes drawone leave the depth test off, so hidden fragments are counted too. It must be
    // reset afterwards, or later pictures would be drawn without depth.
    c->counting = true;
    beginquery(GL_SAMPLES_PASSED, query);
    for (const PeerDraw& d : frame.draws)
        drawone(*c, frame, d);
    endquery(GL_SAMPLES_PASSED);
    c->counting = false;
    GLuint64 samples = 0;
    // Asking for GL_QUERY_RESULT waits until the count is ready, so no glFinish is needed.
    result(query, GL_QUERY_RESULT, &samples);
    deletequeries(1, &query);
    // An error flag still set from an earlier OpenGL call also turns the result into -1.
    return glGetError() == GL_NO_ERROR ? int64_t(samples) : -1;
}

std::vector<uint32_t> peerpicture(const PeerContext* c, const PeerFrame&) {
    std::vector<uint32_t> out(c->pixels.size());
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = c->pixels[k] & 0x00FFFFFFu;
    return out;
}

std::string peerrenderer(const PeerContext*) {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString gives null when no context is current.
    return name ? name : "(none)";
}

} // namespace bench
