// The face values the deferred corrections give on a row of cells: the normalised-variable
// tables of every scheme on uniform, linear, monotone and extremum profiles, in the Cartesian
// and in the gradient form, and the far-upwind variants next to dummy and dry cells.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "defcor_fixture.h"

namespace kav {
namespace {

using test::central_gradient;
using test::Equation;
using test::kEast;
using test::kWest;
using test::strip_with_flux;

// The normalised face value of each scheme on a uniform grid as a function of the normalised
// value x of the upwind cell (the scheme's line in the normalised-variable diagram). Outside
// 0 < x < 1 every scheme keeps the upwind value.
double nvd_face(int scheme, double x) {
  if (!(x > 0.0 && x < 1.0)) return x;
  switch (scheme) {
    case adv_hlpa:
      return x * (2.0 - x);
    case adv_gamma:
      return x <= 0.5 ? x * (2.0 - x) : 0.5 * (1.0 + x);
    case adv_cubista:
      return x <= 0.375 ? 1.75 * x : x <= 0.75 ? 0.75 * x + 0.375 : 0.25 * x + 0.75;
    case adv_alvsmart:
      return x <= 0.25 ? 2.25 * x : x <= 0.75 ? 0.75 * x + 0.375 : 0.25 * x + 0.75;
    case adv_hoab:
      return x <= 0.1667 ? 3.5 * x : x <= 0.5 ? 0.5 * (1.0 + x) : x <= 0.75 ? x + 0.25 : 1.0;
    default:
      ADD_FAILURE() << scheme;
      return 0.0;
  }
}

// The corrections of the faces between the cells of a strip, face j between cells j and j + 1,
// recovered from the source changes: faces onto dummy cells are never corrected, so the
// outflow correction of face j is minus the sum of the changes of cells 1 to j.
std::vector<double> face_corrections(const Array1<double>& dsu, int n) {
  std::vector<double> c(static_cast<size_t>(n), 0.0);
  double sum = 0.0;
  for (int j = 1; j < n; ++j) {
    sum += dsu(j);
    c[static_cast<size_t>(j)] = -sum;
  }
  return c;
}

// The source changes of the form `gradient` (false: Cartesian) of the scheme on phi.
Array1<double> source_change(const Equation& q, int scheme, bool gradient,
                             const Array1<double>& phi) {
  Array1<double> su(q.g.ncellsD, 0.0);
  const NvdFn w = nvd_weighting(scheme);
  if (gradient) {
    const Array1<double> gx = central_gradient(q, phi);
    const Array1<double> gy(q.g.ncellsD, 0.0);
    if (scheme == adv_hlpa) {
      defcorhlpagrad(q.eq(), phi, gx, gy, su);
    } else {
      defcorgammagrad(q.eq(), w, phi, gx, gy, su);
    }
  } else if (scheme == adv_hlpa) {
    defcorhlpa(q.eq(), phi, su);
  } else {
    defcorgamma(q.eq(), w, phi, su);
  }
  return su;
}

constexpr int kSchemes[] = {adv_hlpa, adv_gamma, adv_cubista, adv_alvsmart, adv_hoab};

// Face 3 of a strip of five cells, between cells 3 and 4, sees the far-upwind cell 2 when the
// flux runs east and cell 5 when it runs west. The profile puts the far-upwind value at 2, the
// downwind value at 6 and the upwind value at 2 + 4x, so x is the upwind cell's normalised
// value; the face's correction is F times the scheme's face value less the upwind value.
TEST(DeferredCorrectionProfiles, NormalisedVariableTablesOfEverySchemeAndForm) {
  const double xs[] = {0.05, 0.1, 0.2, 0.3, 0.375, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 0.97,
                       // extrema and the ends of the monotone range: upwind
                       -0.5, -2.0, 1.5, 3.0, 0.0, 1.0};
  for (const double F : {3.0, -3.0}) {
    const Equation q = strip_with_flux(5, F);
    const bool east = F > 0.0;
    const int far = east ? 2 : 5, up = east ? 3 : 4, down = east ? 4 : 3;
    for (const int scheme : kSchemes) {
      for (const bool gradient : {false, true}) {
        for (const double x : xs) {
          SCOPED_TRACE(::testing::Message() << "F " << F << " scheme " << scheme << " gradient "
                                            << gradient << " x " << x);
          Array1<double> phi(q.g.ncellsD, 0.0);
          phi(1) = 2.0;  // the faces around the tested one may correct or not: no matter
          phi(far) = 2.0;
          phi(up) = 2.0 + 4.0 * x;
          phi(down) = 6.0;
          const std::vector<double> c =
              face_corrections(source_change(q, scheme, gradient, phi), 5);
          const double face = 2.0 + 4.0 * nvd_face(scheme, x);
          EXPECT_NEAR(c[3], F * (face - phi(up)), 1e-12);
        }
      }
    }
  }
}

TEST(DeferredCorrectionProfiles, UniformFieldGetsNoCorrection) {
  Equation q = strip_with_flux(6, 2.0);
  const Array1<double> phi(q.g.ncellsD, 1.7);
  for (const int scheme : kSchemes) {
    for (const bool gradient : {false, true}) {
      const Array1<double> su = source_change(q, scheme, gradient, phi);
      for (int i = 1; i <= q.g.ncellsD; ++i) EXPECT_EQ(su(i), 0.0) << scheme << " " << i;
    }
  }
}

// On a linear profile every face between active cells is halfway: HLPA takes the mean of the
// two cells, the GAMMA family the linear value, which on a uniform grid is the same. The last
// face before the inflow end reaches back to the boundary's dummy cell in the Cartesian form:
// HLPA takes its value, GAMMA leaves that face upwind.
TEST(DeferredCorrectionProfiles, LinearProfileGivesTheCentralFaceValue) {
  constexpr int n = 6;
  const double F = -1.5;  // westwards
  Equation q = strip_with_flux(n, F);
  Array1<double> phi(q.g.ncellsD, 0.0);
  for (int i = 1; i <= q.g.ncellsD; ++i) phi(i) = 3.0 + 0.2 * q.g.x(i);
  for (const int scheme : {adv_hlpa, adv_gamma}) {
    for (const bool gradient : {false, true}) {
      SCOPED_TRACE(::testing::Message() << scheme << " " << gradient);
      const std::vector<double> c = face_corrections(source_change(q, scheme, gradient, phi), n);
      for (int j = 1; j < n; ++j) {
        // The flux runs west: the upwind cell is j + 1.
        const double mean = 0.5 * (phi(j) + phi(j + 1));
        const bool upwind = !gradient && scheme != adv_hlpa && j == n - 1;
        EXPECT_NEAR(c[static_cast<size_t>(j)], upwind ? 0.0 : F * (mean - phi(j + 1)), 1e-12) << j;
      }
    }
  }
}

// The far-upwind cell of the first face of a strip (flux eastwards) is the dummy cell behind
// cell 1, and with cell 1 dry that of the second face is a dry cell. Two variants take such a
// cell's value, two give the face no correction. The profiles put the upwind cell at x = 0.25,
// where HLPA and GAMMA agree on a uniform grid.
class FarUpwind : public ::testing::Test {
 protected:
  struct Variant {
    const char* name;
    bool takes_any_cell;
    void (*run)(const Equation&, const Array1<double>&, Array1<double>&);
  };
  static constexpr Variant kVariants[] = {
      {"defcorhlpa", true,
       [](const Equation& q, const Array1<double>& phi, Array1<double>& su) {
         defcorhlpa(q.eq(), phi, su);
       }},
      {"defcorgamma", false,
       [](const Equation& q, const Array1<double>& phi, Array1<double>& su) {
         defcorgamma(q.eq(), nvd_gamma, phi, su);
       }},
      {"defcorhlpavec", false,
       [](const Equation& q, const Array1<double>& phi, Array1<double>& su) {
         Array1<double> sv(q.g.ncellsD, 0.0);
         defcorhlpavec(q.eq(), phi, phi, su, sv);
         EXPECT_EQ(sv.vec(), su.vec());
       }},
      {"defcorgammavec", true,
       [](const Equation& q, const Array1<double>& phi, Array1<double>& su) {
         Array1<double> sv(q.g.ncellsD, 0.0);
         defcorgammavec(q.eq(), nvd_gamma, phi, phi, su, sv);
         EXPECT_EQ(sv.vec(), su.vec());
       }},
  };
  static constexpr double kFace = 0.25 * (2.0 - 0.25);
  static std::vector<double> corrections(const Variant& v, const Equation& q,
                                         const Array1<double>& phi) {
    Array1<double> su(q.g.ncellsD, 0.0);
    v.run(q, phi, su);
    for (int i = q.g.ncells + 1; i <= q.g.ncellsD; ++i) EXPECT_EQ(su(i), 0.0);
    return face_corrections(su, q.g.ncells);
  }
};

TEST_F(FarUpwind, DummyCellBehindTheUpwindCell) {
  const double F = 2.0;
  Equation q = strip_with_flux(3, F);
  Array1<double> phi(q.g.ncellsD, 1.0);
  const int dummy = q.g.cell2cell(kWest, 1);
  ASSERT_GT(dummy, q.g.ncells);
  phi(dummy) = 0.0;
  phi(1) = 0.25;  // x = 0.25 between the dummy's 0 and cell 2's 1
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::vector<double> c = corrections(v, q, phi);
    EXPECT_NEAR(c[1], v.takes_any_cell ? F * (kFace - 0.25) : 0.0, 1e-14);
  }
}

TEST_F(FarUpwind, DryCellBehindTheUpwindCell) {
  const double F = 2.0;
  Equation q = strip_with_flux(4, F);
  q.iwet(1) = 0;
  Array1<double> phi(q.g.ncellsD, 1.0);
  phi(1) = 0.0;
  phi(2) = 0.25;
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    Array1<double> su(q.g.ncellsD, 0.0);
    v.run(q, phi, su);
    EXPECT_EQ(su(1), 0.0);  // the dry cell, and the face onto it, are left alone
    const std::vector<double> c = face_corrections(su, 4);
    EXPECT_NEAR(c[2], v.takes_any_cell ? F * (kFace - 0.25) : 0.0, 1e-14);
  }
}

// A grid that names no cell behind the upwind cell: the face keeps its upwind value, and nothing
// is read outside the field (the bounds checks of a debug build would stop the test).
TEST_F(FarUpwind, NoCellBehindTheUpwindCell) {
  Equation q = strip_with_flux(3, 2.0);
  q.g.cell2cell(kWest, 1) = 0;
  Array1<double> phi(q.g.ncellsD, 1.0);
  phi(1) = 0.25;
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(corrections(v, q, phi)[1], 0.0);
  }
}

TEST(DeferredCorrectionProfiles, StillFaceGetsNoCorrection) {
  Equation q = strip_with_flux(5, 1.0);
  q.set_flux(kEast, 3, 0.0);
  Array1<double> phi(q.g.ncellsD, 0.0);
  for (int i = 1; i <= 5; ++i) phi(i) = i * i;  // monotone everywhere
  for (const int scheme : kSchemes) {
    for (const bool gradient : {false, true}) {
      const std::vector<double> c = face_corrections(source_change(q, scheme, gradient, phi), 5);
      EXPECT_EQ(c[3], 0.0) << scheme << " " << gradient;
      EXPECT_NE(c[2], 0.0) << scheme << " " << gradient;
    }
  }
}

// The two velocity components are two fields carried by the same fluxes: with a monotone u, the
// u source is the same whether v is uniform (v source untouched) or equal to u (v source equal
// to the u source).
TEST(DeferredCorrectionProfiles, VelocityComponentsAreCorrectedIndependently) {
  Equation q = strip_with_flux(6, 1.0);
  Array1<double> u(q.g.ncellsD, 0.0);
  for (int i = 1; i <= q.g.ncellsD; ++i) u(i) = std::exp(0.01 * q.g.x(i));
  const Array1<double> uniform(q.g.ncellsD, 0.4);
  const Array1<double> dux = central_gradient(q, u), zero(q.g.ncellsD, 0.0);
  using Vec = void (*)(const Equation&, const Array1<double>& u, const Array1<double>& v,
                       const Array1<double>& dux, const Array1<double>& dvx, Array1<double>& su,
                       Array1<double>& sv);
  const std::pair<const char*, Vec> members[] = {
      {"defcorhlpavec", [](const Equation& q, const Array1<double>& u, const Array1<double>& v,
                           const Array1<double>&, const Array1<double>&, Array1<double>& su,
                           Array1<double>& sv) { defcorhlpavec(q.eq(), u, v, su, sv); }},
      {"defcorgammavec",
       [](const Equation& q, const Array1<double>& u, const Array1<double>& v,
          const Array1<double>&, const Array1<double>&, Array1<double>& su,
          Array1<double>& sv) { defcorgammavec(q.eq(), nvd_cubista, u, v, su, sv); }},
      {"defcorhlpagradvec",
       [](const Equation& q, const Array1<double>& u, const Array1<double>& v,
          const Array1<double>& dux, const Array1<double>& dvx, Array1<double>& su,
          Array1<double>& sv) {
         const Array1<double> z(q.g.ncellsD, 0.0);
         defcorhlpagradvec(q.eq(), u, v, dux, z, dvx, z, su, sv);
       }},
      {"defcorgammagradvec",
       [](const Equation& q, const Array1<double>& u, const Array1<double>& v,
          const Array1<double>& dux, const Array1<double>& dvx, Array1<double>& su,
          Array1<double>& sv) {
         const Array1<double> z(q.g.ncellsD, 0.0);
         defcorgammagradvec(q.eq(), nvd_hoab, u, v, dux, z, dvx, z, su, sv);
       }},
  };
  for (const auto& [name, run] : members) {
    SCOPED_TRACE(name);
    Array1<double> su1(q.g.ncellsD, 0.0), sv1(q.g.ncellsD, 0.0);
    Array1<double> su2(q.g.ncellsD, 0.0), sv2(q.g.ncellsD, 0.0);
    run(q, u, uniform, dux, zero, su1, sv1);
    run(q, u, u, dux, dux, su2, sv2);
    double moved = 0.0;
    for (int i = 1; i <= q.g.ncells; ++i) moved += std::fabs(su1(i));
    EXPECT_GT(moved, 0.0);
    EXPECT_EQ(su1.vec(), su2.vec());
    EXPECT_EQ(sv2.vec(), su2.vec());
    for (int i = 1; i <= q.g.ncellsD; ++i) EXPECT_EQ(sv1(i), 0.0) << i;
  }
}

}  // namespace
}  // namespace kav
