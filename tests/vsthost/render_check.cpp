// Checks a file the built vsthost rendered: OUT.wav must be IN.wav's first
// channel times LEFT_GAIN on the left and times RIGHT_GAIN on the right, to
// the precision of 32-bit float samples. Exit 0 if so, 1 with the reason if not.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/vsthost/wav_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vsthost_render_check IN.wav OUT.wav LEFT_GAIN RIGHT_GAIN\n");
    return 1;
  }
  AudioData in, out;
  std::string error;
  if (!ReadWavFile(argv[1], in, error) || !ReadWavFile(argv[2], out, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double gains[2] = {std::atof(argv[3]), std::atof(argv[4])};
  if (out.channels != 2 || out.Frames() != in.Frames() || out.rate != in.rate) {
    std::fprintf(stderr, "the rendered file has %d channels, %lld frames at %d Hz; expected 2, %lld at %d\n",
                 out.channels, static_cast<long long>(out.Frames()), out.rate,
                 static_cast<long long>(in.Frames()), in.rate);
    return 1;
  }
  double energy = 0.0;
  for (int64_t i = 0; i < in.Frames(); ++i) {
    const double source = in.samples[i * in.channels];
    energy += source * source;
    for (int c = 0; c < 2; ++c) {
      const double expected = source * gains[c];
      const double got = out.samples[i * 2 + c];
      if (std::fabs(got - expected) > 1e-6 * (1.0 + std::fabs(expected))) {
        std::fprintf(stderr, "frame %lld of the %s output is %.9g, not the input times %g (%.9g)\n",
                     static_cast<long long>(i), c ? "right" : "left", got, gains[c], expected);
        return 1;
      }
    }
  }
  if (energy == 0.0) {
    std::fprintf(stderr, "the input is silent: the check proves nothing\n");
    return 1;
  }
  std::printf("%lld frames: the output is the input times %g and %g\n", static_cast<long long>(in.Frames()),
              gains[0], gains[1]);
  return 0;
}
