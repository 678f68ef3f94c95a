/*
 * Tests a polyline that keeps its points beside a table of cumulative lengths, the closest point
 * on a segment, and a quadratic spline that takes its control points from such a polyline. Points
 * are looked up by distance, through the length table, or by a parameter. The record tests write a
 * curve to memory, then alter or forge the bytes to show which records are refused and which are
 * read with corrected values. A spline needs BuildKnots before its knots and spans can be asked
 * for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/LogCapture.h"
#include "render/stream/PStream.h"
#include "render/paths/PCurvePoints.h"

namespace {

// Segments of length 3 and 4, so the cumulative lengths are 0, 3 and 7.
PCurvePoints Corner() {
  PCurvePoints c;
  c.AddPoint(PVec3{0, 0, 0});
  c.AddPoint(PVec3{3, 0, 0});
  c.AddPoint(PVec3{3, 4, 0});
  return c;
}

void ExpectVec(const PVec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(PCurvePoints, LengthTableAndPointsAtDistances) {
  PCurvePoints c = Corner();
  EXPECT_FLOAT_EQ(c.GetLength(), 7.0f);
  ASSERT_EQ(c.GetCount(), 3);
  EXPECT_EQ(c.GetCumulative(1), 3.0f);
  EXPECT_EQ(c.GetCumulative(2), 7.0f);
  struct Case {
    float d, x, y;
  };
  // Distance 5 uses up the 3 of the first segment and goes 2 into the second, to (3, 2). Past the
  // end the last point is returned, but -1 runs on backwards along the first segment to (-1, 0).
  const Case cases[] = {{5, 3, 2}, {9, 3, 4}, {-1, -1, 0}, {0, 0, 0}, {3, 3, 0}, {7, 3, 4}};
  for (const Case& k : cases) {
    PVec3 p;
    EXPECT_TRUE(c.PointAtDistance(p, k.d));
    ExpectVec(p, k.x, k.y, 0);
  }
}

TEST(PCurvePoints, ParameterIsUniformOverPointsAndClampedAtTheEnds) {
  PCurvePoints c = Corner();
  struct Case {
    float u, x, y;
  };
  // Each of the two segments gets half of the parameter range whatever its length: 0.25 is the
  // middle of the first, (1.5, 0), and 0.75 the middle of the second, (3, 2). NaN counts as 0.
  const Case cases[] = {{0.5f, 3, 0}, {0, 0, 0}, {0.25f, 1.5f, 0}, {0.75f, 3, 2},
                        {1, 3, 4},    {2, 3, 4}, {-1, 0, 0},       {NAN, 0, 0}};
  for (const Case& k : cases) {
    PVec3 p;
    EXPECT_TRUE(c.PointAtParameter(p, k.u));
    ExpectVec(p, k.x, k.y, 0);
  }
}

TEST(PCurvePoints, EmptyAndRepeatedPoints) {
  PCurvePoints empty;
  // Starts away from zero, so the check below shows that a failed lookup still writes the origin.
  PVec3 p{9, 9, 9};
  EXPECT_FALSE(empty.PointAtDistance(p, 1));
  ExpectVec(p, 0, 0, 0);
  EXPECT_FALSE(empty.PointAtParameter(p, 1));
  EXPECT_EQ(empty.FindSegment(2), 0);
  EXPECT_FALSE(empty.HasArrays());

  PCurvePoints twice;  // a zero-length segment in the middle
  twice.AddPoint(PVec3{0, 0, 0});
  twice.AddPoint(PVec3{2, 0, 0});
  twice.AddPoint(PVec3{2, 0, 0});
  twice.AddPoint(PVec3{2, 0, 5});
  EXPECT_FLOAT_EQ(twice.GetLength(), 7.0f);
  twice.PointAtDistance(p, 2);
  ExpectVec(p, 2, 0, 0);
  // The table is 0, 2, 2, 7. Distance 2 fits both repeated points, and the search picks segment 2,
  // which has a length of 5 to divide by, where segment 1 has none.
  EXPECT_EQ(twice.FindSegment(2), 2);

  twice.Clear();
  twice.AddPoint(PVec3{1, 1, 1});
  twice.AddPoint(PVec3{1, 1, 2});
  EXPECT_FLOAT_EQ(twice.GetLength(), 1.0f);  // restarts at 0
  EXPECT_EQ(twice.GetCumulative(0), 0.0f);
}

TEST(PCurvePoints, CopiesShareTheArrays) {
  PCurvePoints a = Corner();
  {
    PCurvePoints b(a);
    EXPECT_EQ(b.GetPoints(), a.GetPoints());
    EXPECT_EQ(a.GetPoints()->GetRefCount(), 2);
    PCurvePoints& same = b;
    // Assigning a curve to itself must leave the reference counts at 2.
    b = same;
    EXPECT_EQ(a.GetLengths()->GetRefCount(), 2);
  }
  EXPECT_EQ(a.GetPoints()->GetRefCount(), 1);
  a.ScalePoints(PVec3{2, 1, 1});
  EXPECT_EQ(a.GetPoint(1).x, 6.0f);
}

std::vector<uint8_t> Bytes(const PCurvePoints& c) {
  PStream out;
  out.OpenWriteMemory();
  c.Write(&out);
  const RwMemoryBlock& m = out.GetMemory();
  // Copied before Close, so the result does not depend on the stream's memory.
  std::vector<uint8_t> bytes(m.data, m.data + m.size);
  out.Close();
  return bytes;
}

TEST(PCurvePoints, RecordRoundTripAndBadRecords) {
  PCurvePoints a = Corner();
  std::vector<uint8_t> bytes = Bytes(a);
  ASSERT_EQ(int(bytes.size()), a.GetStreamSize());
  // Point count, three points of 12 bytes, length count, three lengths and the total: 60 bytes.
  EXPECT_EQ(a.GetStreamSize(), 4 + 36 + 4 + 12 + 4);
  PStream in;
  PCurvePoints b;
  ASSERT_EQ(in.OpenReadMemory(bytes.data(), uint32_t(bytes.size())), 1);
  ASSERT_EQ(b.Read(&in), 1);
  EXPECT_FLOAT_EQ(b.GetLength(), 7.0f);
  PVec3 p;
  b.PointAtDistance(p, 5);
  ExpectVec(p, 3, 2, 0);
  in.Close();

  // A length count beyond the bytes is refused.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 44);
  // Byte 40 is the low byte of the length count, after the 4-byte point count and 36 bytes of
  // points. The record ends right behind that count, so 200 lengths cannot follow.
  cut[40] = 200;
  ASSERT_EQ(in.OpenReadMemory(cut.data(), uint32_t(cut.size())), 1);
  EXPECT_EQ(b.Read(&in), 0);
  in.Close();

  // Fewer lengths than points, and a length past the table: lookups stay inside both.
  const float forged[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1, 50};
  std::vector<uint8_t> f(4 + sizeof forged);
  const int32_t three = 3, two = 2;
  std::memcpy(f.data(), &three, 4);
  std::memcpy(f.data() + 4, forged, 36);
  std::memcpy(f.data() + 40, &two, 4);
  // Takes the last three floats: lengths 0 and 1, then a total of 50.
  std::memcpy(f.data() + 44, forged + 10, 12);
  ASSERT_EQ(in.OpenReadMemory(f.data(), uint32_t(f.size())), 1);
  ASSERT_EQ(b.Read(&in), 1);
  // The smaller of the 3 points and 2 lengths counts.
  EXPECT_EQ(b.GetCount(), 2);
  EXPECT_EQ(b.FindSegment(20), 0);  // ends although c[last] < d < length
  EXPECT_TRUE(b.PointAtDistance(p, 20));
  in.Close();
}

// Components and lengths that are not finite read as 0 and a total length that is not keeps
// the curve's 0, each with a logged error: the curve answers finite points.
TEST(PCurvePoints, NonFiniteValuesOfARecordAreRefused) {
  for (const float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    const float points[] = {0, 0, 0, 1, bad, 0, 2, 0, 0};
    // The middle length reads as 0 and the good 2 after it is kept, so one bad entry does not
    // spoil the rest of the table.
    const float lengths[] = {0, bad, 2, bad};  // three lengths, then the total
    std::vector<uint8_t> f(4 + sizeof points + 4 + sizeof lengths);
    const int32_t three = 3;
    std::memcpy(f.data(), &three, 4);
    std::memcpy(f.data() + 4, points, sizeof points);
    std::memcpy(f.data() + 40, &three, 4);
    std::memcpy(f.data() + 44, lengths, sizeof lengths);
    PStream in;
    ASSERT_EQ(in.OpenReadMemory(f.data(), uint32_t(f.size())), 1);
    PCurvePoints c;
    LogCapture log;
    ASSERT_EQ(c.Read(&in), 1);
    EXPECT_EQ(c.GetLength(), 0.0f);
    EXPECT_EQ(c.GetCumulative(1), 0.0f);
    EXPECT_EQ(c.GetCumulative(2), 2.0f);
    PVec3 p;
    c.PointAtDistance(p, 1.0f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (const char* what :
         {"'points' is not", "'curve lengths' is not", "'curve length' is not"}) {
      EXPECT_TRUE(log.Contains(what)) << what << "\n" << log.Text();
    }
    in.Close();
  }
}

TEST(ClosestPointOnSegment, FractionsAndSquaredDistances) {
  struct Case {
    PVec3 p;
    float d2, t;
  };
  // (5, 3) projects inside the segment: t = 0.5, squared distance 9. (-2, 1) falls before the
  // start, so t is held at 0 and the result is 4 + 1 = 5. (12, 0) is held at the far end.
  const Case cases[] = {{{5, 3, 0}, 9, 0.5f}, {{-2, 1, 0}, 5, 0}, {{12, 0, 0}, 4, 1}};
  for (const Case& k : cases) {
    float t = -1;
    EXPECT_FLOAT_EQ(ClosestPointOnSegment(PVec3{0, 0, 0}, PVec3{10, 0, 0}, k.p, t), k.d2);
    EXPECT_FLOAT_EQ(t, k.t);
  }
  float t = -1;
  EXPECT_FLOAT_EQ(ClosestPointOnSegment(PVec3{1, 1, 1}, PVec3{1, 1, 1}, PVec3{1, 3, 1}, t), 4);
  // A segment without length has no direction to project on, so its start is the answer.
  EXPECT_EQ(t, 0.0f);
}

PCurvePoints Square() {
  PCurvePoints c;
  c.AddPoint(PVec3{0, 0, 0});
  c.AddPoint(PVec3{1, 0, 0});
  c.AddPoint(PVec3{1, 3, 0});
  c.AddPoint(PVec3{0, 3, 0});
  return c;
}

TEST(PQuadraticSpline, KnotsEndsAndSpans) {
  PCurvePoints c = Square();
  PQuadraticSpline s;
  s.BuildKnots(c);
  ASSERT_EQ(s.GetKnotCount(), 7);
  // Four points give 4 + 3 knots, tripled at both ends so that the curve starts and ends on its
  // outer points. The inner knot is the length up to the third point, 1 + 3, over the total of 5.
  const float knots[] = {0, 0, 0, 4.0f / 5.0f, 1, 1, 1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(s.GetKnot(i), knots[i]);
  }
  PVec3 p;
  s.PointAtParameter(c, p, 0);
  ExpectVec(p, 0, 0, 0);
  s.PointAtParameter(c, p, 1);
  ExpectVec(p, 0, 3, 0);
  EXPECT_EQ(s.FindSpan(0.5f), 2);
  EXPECT_EQ(s.FindSpan(0.9f), 3);
  // Spans are half open, but u = 1 belongs to the last one that has a width.
  EXPECT_EQ(s.FindSpan(1.0f), 3);
  // The curve stays inside the hull of the control points and is continuous at the knot.
  PVec3 a, b;
  s.PointAtParameter(c, a, 0.8f - 1e-4f);
  s.PointAtParameter(c, b, 0.8f + 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-2f);
  s.PointAtDistance(c, p, 2.5f);  // u = 0.5 in span 2: (1-u')^2 P0 + ... with u' = 0.625
  EXPECT_GE(p.x, 0.0f);
  EXPECT_LE(p.x, 1.0f);
}

TEST(PQuadraticSpline, SpanSearchEndsWhenTheFirstGuessIsFarOff) {
  // Long first segments push the knots far from uniform: the span of u = 0.999 lies more
  // than two spans above the first guess.
  PCurvePoints c;
  c.AddPoint(PVec3{0, 0, 0});
  // This segment takes 1000 of the total length of 1012, so knots based on length crowd close to
  // 1.
  c.AddPoint(PVec3{1000, 0, 0});
  for (int i = 1; i <= 12; ++i) {
    c.AddPoint(PVec3{1000, float(i), 0});
  }
  PQuadraticSpline s;
  s.BuildKnots(c);
  const int n = c.GetCount();
  for (float u : {0.0005f, 0.5f, 0.99f, 0.999f, 0.9999f}) {
    const int span = s.FindSpan(u);
    // Spans below 2 and above n - 1 lie between repeated end knots and are empty.
    ASSERT_GE(span, 2);
    ASSERT_LE(span, n - 1);
    EXPECT_LE(s.GetKnot(span), u);
    EXPECT_LT(u, s.GetKnot(span + 1));
  }
  PCurvePoints two;  // too few for the spline: the polyline's answer
  two.AddPoint(PVec3{0, 0, 0});
  two.AddPoint(PVec3{2, 0, 0});
  PVec3 p;
  EXPECT_TRUE(s.PointAtParameter(two, p, 0.5f));
  ExpectVec(p, 1, 0, 0);
  EXPECT_FALSE(s.PointAtParameter(PCurvePoints(), p, 0.5f));
}

}  // namespace
