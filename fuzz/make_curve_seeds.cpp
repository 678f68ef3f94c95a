// Writes the seed files of fuzz_curve_records through the curve geometry's own writer: a
// record, then probe floats.
//   make_curve_seeds <folder>
#include <cstdio>
#include <string>

#include "render/stream/PStream.h"
#include "render/paths/PCurvePoints.h"

namespace {

// Builds the record and its probes in memory, then copies them to the file. True means the stream,
// the write and the close all succeeded.
bool Save(const std::string& path, PCurvePoints& curve, std::initializer_list<float> probes) {
  PStream s;
  s.OpenWriteMemory();
  curve.Write(&s);
  for (float probe : probes) {
    s.WriteFloat(probe);
  }
  bool ok = !s.HasError();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    s.Close();
    return false;
  }
  // The write comes before "&& ok", so the file is still written after a stream error. The memory
  // is read before the stream is closed.
  ok = std::fwrite(s.GetMemory().data, 1, s.GetMemory().size, f) == s.GetMemory().size && ok;
  s.Close();
  // fclose comes first so that the file is closed even when ok is false; it also reports failures
  // in flushing buffered bytes.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_curve_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  PCurvePoints corner;
  corner.AddPoint(PVec3{0, 0, 0});
  corner.AddPoint(PVec3{3, 0, 0});
  corner.AddPoint(PVec3{3, 4, 0});
  PCurvePoints spline;
  spline.AddPoint(PVec3{0, 0, 0});
  spline.AddPoint(PVec3{1000, 0, 0});
  // Eight legs of 1 unit follow one of 1000, so they make up less than 1% of the 1008 total.
  for (int i = 1; i <= 8; ++i) {
    spline.AddPoint(PVec3{1000, float(i), 0});
  }
  PCurvePoints empty;
  bool ok = Save(folder + "/corner.bin", corner, {5.0f, -1.0f, 9.0f, 0.5f, 1.0f});
  ok = Save(folder + "/spline.bin", spline, {0.25f, 0.999f, 0.9999f, 1.0f}) && ok;
  ok = Save(folder + "/empty.bin", empty, {1.0f}) && ok;
  return ok ? 0 : 1;
}
