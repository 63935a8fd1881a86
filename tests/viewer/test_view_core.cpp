// The view core: extents from the window size, the projection of each eye
// against the frustum and box formulas, the model-view matrix, the interlace
// stencil patterns and the two eyes on alternate rows, paints before data,
// and the reporting of OpenGL errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gl/interlace_stencil.h"
#include "model_fixture.h"
#include "scene_fixture.h"

using dvztest::ViewFixture;

namespace {

using Matrix = std::array<double, 16>;  // column by column, as OpenGL stores it

Matrix current(GLenum which) {
  Matrix m{};
  glGetDoublev(which, m.data());
  return m;
}

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix c{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) c[4 * col + row] += a[4 * k + row] * b[4 * col + k];
  return c;
}

Matrix translation(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// The textbook matrices of glFrustum and glOrtho.
Matrix frustum(double l, double r, double b, double t, double n, double f) {
  return {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n),
          -1, 0, 0, -2 * f * n / (f - n), 0};
}
Matrix ortho(double l, double r, double b, double t, double n, double f) {
  return {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0, -(r + l) / (r - l), -(t + b) / (t - b),
          -(f + n) / (f - n), 1};
}

void expectmatrix(const Matrix& actual, const Matrix& expected, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " element " << i;
}

// Normalised device coordinates of a scene point under the current matrices.
std::array<double, 3> ndc(double x, double y, double z) {
  const Matrix m = product(current(GL_PROJECTION_MATRIX), current(GL_MODELVIEW_MATRIX));
  std::array<double, 4> c{};
  for (int row = 0; row < 4; ++row) c[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

}  // namespace

TEST(ViewCore, ExtentsFollowTheWindowAndEmptySizesAreIgnored) {
  ViewFixture f("view_extents", 64, 64);
  ASSERT_GL(f);
  struct Case {
    int cx, cy;
    float x, y;
  };
  for (const Case& c : {Case{800, 400, 2, 1}, Case{400, 800, 1, 2}, Case{300, 300, 1, 1}, Case{90, 60, 1.5f, 1}}) {
    f.view.OnSize(c.cx, c.cy);
    EXPECT_FLOAT_EQ(f.view.ExtentX, c.x) << c.cx << " x " << c.cy;
    EXPECT_FLOAT_EQ(f.view.ExtentY, c.y) << c.cx << " x " << c.cy;
    EXPECT_EQ(f.view.ViewportWidth, c.cx);
    EXPECT_EQ(f.view.ViewportHeight, c.cy);
  }
  f.view.OnSize(0, 100);
  f.view.OnSize(100, 0);
  EXPECT_EQ(f.view.ViewportWidth, 90);
  EXPECT_FLOAT_EQ(f.view.ExtentX, 1.5f);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 90);

  // Before the first size the view is 300 x 300.
  dvz::CDVZViewCore fresh({dvztest::viewershare(), f.dir.path / "config"});
  EXPECT_EQ(fresh.ViewportWidth, 300);
  EXPECT_EQ(fresh.ViewportHeight, 300);
  EXPECT_EQ(fresh.LastGLError, "No Error");
}

TEST(ViewCore, ProjectionsOfEachEyeAreTheFrustumAndBoxOfTheCamera) {
  ViewFixture f("view_projection", 64, 64);
  ASSERT_GL(f);
  f.view.OnSize(800, 400);  // the window spans -12 ... 12 by -6 ... 6 at z = 0
  // Camera 22.5 in front of z = 0, clip planes at z = 15 and -15: near 7.5,
  // far 37.5, the window scaled by 7.5 / 22.5 to the near plane.
  const double k = 1.0 / 3.0;
  for (double e : {0.0, -0.31, 0.31}) {
    const int eye = e == 0 ? 1 : e < 0 ? 2 : 3;
    f.view.Projection = 0;
    f.view.SetProjection(eye);
    expectmatrix(current(GL_PROJECTION_MATRIX),
                 product(frustum(k * (-12 - e), k * (12 - e), -2, 2, 7.5, 37.5), translation(-e, 0, -22.5)),
                 "perspective eye " + std::to_string(eye));
    f.view.Projection = 1;
    f.view.SetProjection(eye);
    expectmatrix(current(GL_PROJECTION_MATRIX), product(ortho(-4, 4, -2, 2, 7.5, 37.5), translation(0, 0, -22.5)),
                 "orthographic eye " + std::to_string(eye));
  }

  // Mono: the window corner at z = 0 is the corner of the view, z = 15 and
  // z = -15 the near and far planes.
  f.view.Projection = 0;
  f.view.SetProjection(1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  auto p = ndc(12, 6, 0);
  EXPECT_NEAR(p[0], 1, 1e-6);
  EXPECT_NEAR(p[1], 1, 1e-6);
  EXPECT_NEAR(ndc(0, 0, 15)[2], -1, 1e-6);
  EXPECT_NEAR(ndc(0, 0, -15)[2], 1, 1e-6);

  // Both eyes see the zero-parallax plane alike and a point in front of it
  // apart; the left eye sees it further right.
  f.view.SetProjection(2);
  const auto left0 = ndc(3, 1, 0), left8 = ndc(3, 1, 8);
  f.view.SetProjection(3);
  const auto right0 = ndc(3, 1, 0), right8 = ndc(3, 1, 8);
  EXPECT_NEAR(left0[0], right0[0], 1e-6);
  EXPECT_GT(left8[0], right8[0] + 0.01);

  // Eye 0 multiplies onto the matrix in force (the pick matrix); eyes
  // outside 0 ... 3 change nothing.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glTranslated(0.5, -0.25, 0);
  glScaled(4, 4, 1);
  const Matrix pick = current(GL_PROJECTION_MATRIX);
  f.view.SetProjection(0);
  expectmatrix(current(GL_PROJECTION_MATRIX),
               product(pick, product(frustum(-4, 4, -2, 2, 7.5, 37.5), translation(0, 0, -22.5))), "pick eye");
  const Matrix before = current(GL_PROJECTION_MATRIX);
  f.view.SetProjection(4);
  f.view.SetProjection(-1);
  expectmatrix(current(GL_PROJECTION_MATRIX), before, "eye 4");
}

TEST(ViewCore, ModelViewIsRotationThenTranslationThenScale) {
  ViewFixture f("view_modelview", 64, 64);
  ASSERT_GL(f);
  // A quarter turn about z: the stored matrix has the rows (0 -1 0), (1 0 0),
  // (0 0 1); OpenGL reads it as its transpose, which turns x onto -y.
  const float s = std::sqrt(0.5f);
  f.view.CurrentRotation = {0, 0, s, s};
  const auto m = dvz::QuaternionToMatrix(f.view.CurrentRotation);
  EXPECT_NEAR(m[1], -1, 1e-6);
  EXPECT_NEAR(m[4], 1, 1e-6);
  EXPECT_NEAR(m[10], 1, 1e-6);
  EXPECT_EQ(m[15], 1);
  f.view.Translation = {1, 2, 3};
  f.view.Scale = 2;
  f.view.SetModelView();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // (1, 0, 0) scaled to (2, 0, 0), moved to (3, 2, 3), turned to (2, -3, 3).
  const auto p = ndc(1, 0, 0);
  EXPECT_NEAR(p[0], 2, 1e-6);
  EXPECT_NEAR(p[1], -3, 1e-6);
  EXPECT_NEAR(p[2], 3, 1e-6);
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  f.view.Scale = 1;
  f.view.SetModelView();
  EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
  f.view.InitGLState();
  EXPECT_EQ(f.view.CurrentRotation, (dvz::Quaternion{0, 0, 0, 1}));
}

TEST(ViewCore, InterlaceStencilMarksEveryOtherRowOrColumnFromTheFirst) {
  ViewFixture f("view_stencil", 9, 7);
  ASSERT_GL(f);
  auto stencil = [] {
    std::vector<uint8_t> s(9 * 7);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 9, 7, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
    return s;
  };
  dvz::BuildRowStencil(9, 7, f.surface.DrawBuffer());
  auto s = stencil();
  int marked = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(s[static_cast<size_t>(9 * y + x)], y % 2 == 0 ? 1 : 0) << x << ", " << y;
      marked += s[static_cast<size_t>(9 * y + x)];
    }
  EXPECT_EQ(marked, 4 * 9);  // odd height: one more marked row than unmarked
  dvz::BuildColumnStencil(9, 7, f.surface.DrawBuffer());
  s = stencil();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(s[static_cast<size_t>(9 * y + x)], x % 2 == 0 ? 1 : 0) << x << ", " << y;
}

TEST(ViewCore, InterlacedStereoDrawsTheRightEyeOnEvenRowsAndTheLeftOnOdd) {
  ViewFixture f("view_interlaced", 160, 160, dvz::STEREOINTERLACED);
  ASSERT_GL(f);
  f.primary();
  f.view.Display.UnitCellVisible = 0;
  f.view.Peaks->AddAtom("q", 0, 0, 8);  // in front of the zero-parallax plane
  f.view.StructureListsDirty = 1;
  f.view.OnDraw();
  const auto rgb = f.surface.ReadPixels();

  // Where each eye sees the peak's centre.
  auto windowx = [&](int eye) {
    f.view.SetProjection(eye);
    f.view.SetModelView();
    return dvztest::WindowMapping().window(0, 0, 8)[0];
  };
  const double leftx = windowx(2), rightx = windowx(3);
  ASSERT_GT(leftx - rightx, 4);  // pixels apart

  std::array<int, 2> rows{};  // even, odd
  for (int y = 0; y < 160; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < 160; ++x)
      if (dvztest::lit(dvztest::pixel(rgb, 160, x, y))) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    ++rows[static_cast<size_t>(y % 2)];
    const double centre = (first + last + 1) / 2.0;
    EXPECT_NEAR(centre, y % 2 == 0 ? rightx : leftx, 1.0) << "row " << y;
  }
  EXPECT_GE(rows[0], 3);
  EXPECT_GE(rows[1], 3);
}

TEST(ViewCore, NothingIsDrawnBeforeAMapIsLoaded) {
  ViewFixture f("view_empty", 32, 24);
  ASSERT_GL(f);
  f.view.Display.BackgroundColor = {0, 1, 0};
  f.view.InitGLState();
  f.view.NewPickPending = 1;  // not even the cursor
  f.view.Peaks->AddAtom("q", 0, 0, 0);
  f.view.OnDraw();
  const auto rgb = f.surface.ReadPixels();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(dvztest::pixel(rgb, 32, x, y), (std::array<int, 3>{0, 255, 0}));
  // A display mode above 3 draws nothing at all.
  f.view.DataLoaded = 1;
  f.view.ActualDisplayMode = 4;
  glClearColor(1, 0, 0, 0);
  f.view.OnDraw();
  EXPECT_EQ(f.surface.ReadPixels(), rgb);
}

TEST(ViewCore, EachDistinctErrorIsShownOnceThenLogged) {
  ViewFixture f("view_errors", 16, 16);
  ASSERT_GL(f);
  dvztest::MessageRecorder messages;
  EXPECT_TRUE(f.view.CheckGLError("clean"));
  glEnable(0x7FFF);
  EXPECT_FALSE(f.view.CheckGLError("first"));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], "OpenGl Error: invalid enumerant\n Error location: first");
  glEnable(0x7FFF);
  EXPECT_FALSE(f.view.CheckGLError("again"));
  EXPECT_EQ(messages.messages.size(), 1u);
  glLineWidth(-1);
  EXPECT_FALSE(f.view.CheckGLError("other"));
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1], "OpenGl Error: invalid value\n Error location: other");
  EXPECT_TRUE(f.view.CheckGLError("clean"));

  // Set-up errors: every one is shown, the first is kept.
  f.view.ReportGLError(5);
  f.view.ReportGLError(7);
  EXPECT_EQ(f.view.LastGLError, "wglMakeCurrent failed");
  ASSERT_EQ(messages.messages.size(), 4u);
  EXPECT_EQ(messages.messages[3], "SwapBuffers failed");
  dvz::CDVZViewCore windowless({dvztest::viewershare(), f.dir.path / "config"});
  EXPECT_FALSE(windowless.InitOpenGL(nullptr));
  EXPECT_EQ(windowless.LastGLError, "Unable to get a DC");
  windowless.OnDraw();  // without a surface nothing happens
}
