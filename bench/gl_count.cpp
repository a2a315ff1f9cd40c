// The GL entry points of a frame, counted and passed on to the driver's own.
#include "gl_count.h"

#include <GL/gl.h>
#include <dlfcn.h>

// These functions carry the GL names themselves, so the program's calls arrive here, are added to
// the totals and go on to the next definition that the dynamic linker finds. Between glBegin and
// glEnd the vertices are counted one by one and turned into triangles at the end; array draws are
// converted at once from their count. Nothing here resets the totals, so a reader takes the
// difference of two readings. They are plain integers without a lock, which suits drawing from one
// thread.
int64_t glCallCount = 0;
int64_t glTriangleCount = 0;

namespace {

// Mode and vertex count of the open glBegin, used up by glEnd.
GLenum beginMode = 0;
int64_t beginVertices = 0;

// Incomplete shapes count for nothing, and lines and points give 0. A strip of 5 vertices gives 3.
int64_t Triangles(GLenum mode, int64_t vertices) {
  switch (mode) {
    case GL_TRIANGLES:
      return vertices / 3;
    case GL_QUADS:
      // Dividing first drops a partial quad: 7 vertices give 2, where multiplying first would give
      // 3.
      return vertices / 4 * 2;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      return vertices >= 3 ? vertices - 2 : 0;
    default:
      return 0;
  }
}

// RTLD_NEXT skips this module's own definition; a plain lookup could find the wrapper again and
// recurse without end. The cast is unchecked, so F must match the GL signature exactly.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The static pointer is looked up once, at the first call. The args parameter brings its own
// parentheses, so "real args" becomes a call, and returning it is also valid for void.
#define FORWARD(ret, name, params, args)                                    \
  extern "C" ret name params {                                              \
    static const auto real = Real<ret(*) params>(#name);                   \
    ++glCallCount;                                                          \
    return real args;                                                       \
  }

// Calls that add no triangles; those that do are written out below.
FORWARD(void, glBindTexture, (GLenum a, GLuint b), (a, b))
FORWARD(void, glBlendFunc, (GLenum a, GLenum b), (a, b))
FORWARD(void, glClear, (GLbitfield a), (a))
FORWARD(void, glColor3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
FORWARD(void, glColor4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
FORWARD(void, glDepthMask, (GLboolean a), (a))
FORWARD(void, glDisable, (GLenum a), (a))
FORWARD(void, glEnable, (GLenum a), (a))
FORWARD(void, glDisableClientState, (GLenum a), (a))
FORWARD(void, glEnableClientState, (GLenum a), (a))
FORWARD(void, glGetFloatv, (GLenum a, GLfloat* b), (a, b))
FORWARD(void, glLightfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))
FORWARD(void, glLoadIdentity, (void), ())
FORWARD(void, glMaterialfv, (GLenum a, GLenum b, const GLfloat* c), (a, b, c))
FORWARD(void, glMatrixMode, (GLenum a), (a))
FORWARD(void, glNormal3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
FORWARD(void, glNormalPointer, (GLenum a, GLsizei b, const GLvoid* c), (a, b, c))
FORWARD(void, glOrtho, (GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f), (a, b, c, d, e, f))
FORWARD(void, glPopMatrix, (void), ())
FORWARD(void, glPushMatrix, (void), ())
FORWARD(void, glRotatef, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
FORWARD(void, glScalef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
FORWARD(void, glTexCoord2f, (GLfloat a, GLfloat b), (a, b))
FORWARD(void, glTexCoordPointer, (GLint a, GLenum b, GLsizei c, const GLvoid* d), (a, b, c, d))
FORWARD(void, glTranslatef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
FORWARD(void, glVertexPointer, (GLint a, GLenum b, GLsizei c, const GLvoid* d), (a, b, c, d))

extern "C" void glBegin(GLenum mode) {
  static const auto real = Real<void (*)(GLenum)>("glBegin");
  ++glCallCount;
  beginMode = mode;
  // Starts afresh, or the previous shape's vertices would be counted again.
  beginVertices = 0;
  real(mode);
}

extern "C" void glEnd(void) {
  static const auto real = Real<void (*)(void)>("glEnd");
  ++glCallCount;
  glTriangleCount += Triangles(beginMode, beginVertices);
  real();
}

extern "C" void glVertex2f(GLfloat a, GLfloat b) {
  static const auto real = Real<void (*)(GLfloat, GLfloat)>("glVertex2f");
  ++glCallCount;
  ++beginVertices;
  real(a, b);
}

extern "C" void glVertex3f(GLfloat a, GLfloat b, GLfloat c) {
  static const auto real = Real<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  ++glCallCount;
  ++beginVertices;
  real(a, b, c);
}

extern "C" void glCallList(GLuint list) {
  static const auto real = Real<void (*)(GLuint)>("glCallList");
  ++glCallCount;
  // The list's contents run inside the driver, out of sight here, so a fixed quad is added.
  glTriangleCount += 2;
  real(list);
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  ++glCallCount;
  glTriangleCount += Triangles(mode, count);
  real(mode, first, count);
}

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  static const auto real = Real<void (*)(GLenum, GLsizei, GLenum, const GLvoid*)>("glDrawElements");
  ++glCallCount;
  // Counts indices, not distinct vertices: 6 indices over 4 shared corners as GL_TRIANGLES give 2.
  glTriangleCount += Triangles(mode, count);
  real(mode, count, type, indices);
}
