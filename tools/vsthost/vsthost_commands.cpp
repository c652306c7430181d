// The command-line host's commands: list, render and synth.
#include "tools/vsthost/vsthost_commands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/vst2_abi.h"
#include "tools/vsthost/hosted_effect.h"
#include "tools/vsthost/test_signal.h"
#include "tools/vsthost/wav_file.h"

namespace {

// Turns a command line into one of three actions and an exit status: describing a plug-in, playing
// a WAV file through it, or writing the built-in test signal. RunVstHost picks the handler by the
// first argument; results go to the out stream and failures to err. List and Render both get their
// plug-in from LoadOrReport, which holds it in a unique_ptr, so an early return releases it too.
// Render parses and reads its input before loading anything, configures the plug-in while its
// mains are off, and hands the sample loop to ProcessFile. The kUsage text spells out the calling
// order and exit statuses that the code below keeps to, so change them together.
const char kUsage[] =
    "usage: vsthost list PLUGIN\n"
    "       vsthost render PLUGIN IN.wav OUT.wav [--param NAME=VALUE ...] [--rate R]\n"
    "                      [--block N] [--mono | --stereo] [--double]\n"
    "       vsthost synth OUT.wav [--seconds S] [--rate R]\n"
    "       vsthost --help\n"
    "\n"
    "PLUGIN is the path of a VST 2.4 plug-in library (.so on Linux, .dll on Windows);\n"
    "the host creates one instance through its VSTPluginMain entry (main if missing).\n"
    "\n"
    "list     prints the plug-in's identity, flags, channel and parameter counts,\n"
    "         latency, every parameter (index, name, normalized value, display text,\n"
    "         label) and every program's name.\n"
    "\n"
    "render   plays IN.wav through the plug-in and writes its first two outputs to\n"
    "         OUT.wav, 2 channels of 32-bit float (a plug-in with one output has it on\n"
    "         both). The host calls, in a DAW's order: open, set sample rate, set\n"
    "         block size, the --param values, set process precision, mains on, start\n"
    "         process, every block, stop process, mains off, close. OUT.wav is as\n"
    "         long as IN.wav.\n"
    "  --param NAME=VALUE  sets the parameter that list shows as NAME to VALUE, a\n"
    "                      number in the parameter's own units (as its display text\n"
    "                      reads), through the plug-in's string-to-parameter call.\n"
    "                      Repeatable; quote names with spaces: --param \"Drive A=0.8\".\n"
    "  --rate R            sample rate told to the plug-in, in Hz (default: IN.wav's).\n"
    "                      Nothing is resampled: OUT.wav is written at rate R.\n"
    "  --block N           frames per process call (default 512); the last block of\n"
    "                      the file may be shorter.\n"
    "  --mono              feeds only IN.wav's first channel, to the left input; the\n"
    "                      right input is silent. The default for a mono file.\n"
    "  --stereo            feeds two channels, left and right; a mono file feeds both\n"
    "                      inputs. The default for a stereo file.\n"
    "  --double            processes through processDoubleReplacing, which the\n"
    "                      plug-in must announce; the default is float processReplacing.\n"
    "\n"
    "synth    writes the built-in test signal to OUT.wav: plucked-string notes and a\n"
    "         strummed chord (Karplus-Strong, the same samples on every run), mono,\n"
    "         32-bit float, peak at half of full scale.\n"
    "  --seconds S         length (default 4, the whole phrase).\n"
    "  --rate R            sample rate in Hz (default 44100).\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 plug-in not hosted (library missing\n"
    "or not loadable, no entry, null effect, wrong magic, broken record, a process\n"
    "call it lacks); 3 audio file not read or written (missing, malformed, not mono\n"
    "or stereo); 4 unknown parameter name or a value the plug-in refused.\n";

constexpr int kDefaultBlock = 512;
// 1048576 frames. ProcessFile allocates a buffer of the full block size for each channel, so this
// limit also bounds memory: in double precision one channel takes at most 8 MiB.
constexpr int kMaxBlock = 1 << 20;
// Both rate options use these limits. The minimum being above 0 lets RenderOptions use rate 0 to
// mean that none was given.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 1000000;
constexpr int kDefaultSynthRate = 44100;

// Strict number parsing: the whole text, finite.
bool ParseNumber(const std::string& text, double& value) {
  // For empty text strtod would leave end at the terminator, and the test below would accept it as
  // 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but doesn't clear it on success, so a value left by an
  // earlier call would make a good number fail.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // "12x" fails because end stops at the x, "1e999" because strtod reports a range error, and
  // "inf" or "nan" because they parse but aren't finite. On failure value may already have been
  // overwritten.
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Parses through double, so "48000", "48000.0" and "4.8e4" all give 48000 while "44100.5" is
// refused. Unlike ParseNumber it leaves value alone on failure, so a default stored there
// survives.
bool ParseWhole(const std::string& text, int lowest, int highest, int& value) {
  double number;
  if (!ParseNumber(text, number) || number != std::floor(number) || number < lowest ||
      number > highest) {
    return false;
  }
  // The range test has already passed, so the number fits an int and the cast is exact.
  value = static_cast<int>(number);
  return true;
}

int UsageError(std::ostream& err, const std::string& message) {
  err << "vsthost: " << message << "\n(vsthost --help for usage)\n";
  return kExitUsage;
}

// Reads the code from its highest byte down, so 0x41424344 gives "ABCD". Bytes outside printable
// ASCII become dots, which keeps control characters off the terminal. The shift is done unsigned,
// so a negative id works the same way.
std::string FourChars(int32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned char c = static_cast<unsigned char>(static_cast<uint32_t>(code) >> shift);
    text += (c >= 32 && c < 127) ? static_cast<char>(c) : '.';
  }
  return text;
}

std::string FlagNames(int32_t flags) {
  struct Named {
    int32_t flag;
    const char* name;
  };
  const Named names[] = {
      {vst2::kFlagHasEditor, "has-editor"},
      {vst2::kFlagCanMono, "mono-capable"},
      {vst2::kFlagCanReplacing, "replacing"},
      {vst2::kFlagProgramChunks, "program-chunks"},
      {vst2::kFlagIsSynth, "synth"},
      {vst2::kFlagNoSoundInStop, "no-sound-in-stop"},
      {vst2::kFlagCanDoubleReplacing, "double-replacing"},
  };
  std::string text;
  // Starts with every bit set in flags and loses each one the table names. What is left is printed
  // in hex, so an unnamed bit isn't dropped silently: has-editor plus an unnamed 0x400 reads
  // "has-editor other 0x400".
  int32_t rest = flags;
  for (const Named& n : names) {
    if (flags & n.flag) {
      text += text.empty() ? "" : " ";
      text += n.name;
      rest &= ~n.flag;
    }
  }
  if (rest != 0) {
    char other[32];
    std::snprintf(other, sizeof other, "%sother 0x%X", text.empty() ? "" : " ", static_cast<unsigned>(rest));
    text += other;
  }
  return text.empty() ? "none" : text;
}

std::string CategoryName(intptr_t category) {
  switch (category) {
    case vst2::kPlugCategUnknown: return "unknown (0)";
    case vst2::kPlugCategEffect: return "effect (1)";
    case vst2::kPlugCategSynth: return "synth (2)";
    default: return "category " + std::to_string(category);
  }
}

// Pads on the right and never shortens. The size test must come first: width - text.size() is
// unsigned and would wrap to a huge count for a longer text.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Sets status in both cases. A null return means the message has already been printed, so the
// caller only has to return status; every kind of load failure gives the same kExitPlugin.
std::unique_ptr<HostedEffect> LoadOrReport(const std::string& path, std::ostream& err, int& status) {
  LoadFailure failure = LoadFailure::None;
  std::string error;
  std::unique_ptr<HostedEffect> effect = HostedEffect::Load(path, failure, error);
  status = effect ? kExitOk : kExitPlugin;
  if (!effect) err << "vsthost: " << error << "\n";
  return effect;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // args[0] is the command word itself, so one argument means a size of 2.
  if (args.size() != 2) return UsageError(err, "list takes one argument, the plug-in library");
  int status = kExitOk;
  std::unique_ptr<HostedEffect> host = LoadOrReport(args[1], err, status);
  if (!host) return status;
  vst2::Effect& record = host->Record();

  // Scratch space for every formatted number below. The longest is a "%.6f" value: the largest
  // float has 39 digits before the point, which makes 47 characters with sign and decimals.
  char number[64];
  out << "Plug-in:        " << args[1] << " (entry " << host->EntryName() << ")\n";
  out << "Effect name:    " << host->DispatchString(vst2::effGetEffectName) << "\n";
  out << "Vendor:         " << host->DispatchString(vst2::effGetVendorString) << "\n";
  out << "Product:        " << host->DispatchString(vst2::effGetProductString) << "\n";
  out << "Unique id:      '" << FourChars(record.uniqueID) << "' (" << record.uniqueID << ")\n";
  out << "Version:        " << record.version << "\n";
  out << "Vendor version: " << host->Dispatch(vst2::effGetVendorVersion) << "\n";
  out << "VST version:    " << host->Dispatch(vst2::effGetVstVersion) << "\n";
  out << "Category:       " << CategoryName(host->Dispatch(vst2::effGetPlugCategory)) << "\n";
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(record.flags));
  out << "Flags:          " << number << " " << FlagNames(record.flags) << "\n";
  out << "Parameters:     " << record.numParams << "\n";
  out << "Programs:       " << record.numPrograms << "\n";
  out << "Inputs:         " << record.numInputs << "\n";
  out << "Outputs:        " << record.numOutputs << "\n";
  out << "Latency:        " << record.initialDelay << "\n";

  struct Row {
    std::string name, value, display, label;
  };
  // Rows are collected before anything is printed, because the column widths depend on the longest
  // name and display text among all parameters.
  std::vector<Row> rows;
  // The starting widths are the lengths of the headings "name" and "display", so the columns still
  // line up when every entry is shorter.
  size_t nameWidth = 4;
  size_t displayWidth = 7;
  for (int32_t i = 0; i < record.numParams; ++i) {
    Row row;
    row.name = host->ParameterName(i);
    std::snprintf(number, sizeof number, "%.6f", static_cast<double>(host->ParameterValue(i)));
    row.value = number;
    row.display = host->DispatchString(vst2::effGetParamDisplay, i);
    row.label = host->DispatchString(vst2::effGetParamLabel, i);
    nameWidth = std::max(nameWidth, row.name.size());
    displayWidth = std::max(displayWidth, row.display.size());
    rows.push_back(row);
  }
  if (!rows.empty()) {
    out << "\nParameters:\n  index  " << Padded("name", nameWidth) << "  value     "
        << Padded("display", displayWidth) << "  label\n";
    for (size_t i = 0; i < rows.size(); ++i) {
      // Two spaces, five digits and two spaces take the same nine columns as "  index  " in the
      // heading. Likewise "value" with its five spaces covers an eight-character value such as
      // 0.500000 and the gap after it.
      std::snprintf(number, sizeof number, "  %5zu  ", i);
      out << number << Padded(rows[i].name, nameWidth) << "  " << rows[i].value << "  "
          << Padded(rows[i].display, displayWidth) << "  " << rows[i].label << "\n";
    }
  }
  if (record.numPrograms > 0) {
    const intptr_t current = host->Dispatch(vst2::effGetProgram);
    out << "\nPrograms (current " << current << "):\n";
    // Asks for each name by index, so listing doesn't have to switch the plug-in's current
    // program.
    for (int32_t i = 0; i < record.numPrograms; ++i) {
      std::snprintf(number, sizeof number, "  %5d  ", i);
      out << number << host->DispatchString(vst2::effGetProgramNameIndexed, i) << "\n";
    }
  }
  return kExitOk;
}

struct RenderOptions {
  std::string plugin, input, output;
  std::vector<std::pair<std::string, std::string>> params;  // name, value text
  int rate = 0;  // 0: the input file's
  int block = kDefaultBlock;
  enum { FromFile, Mono, Stereo } channels = FromFile;
  bool useDouble = false;
};

// Options and file names may come in any order. A repeated --rate, --block or channel option
// overrides the earlier one, while --param entries add up in the order given. On false, error
// holds the message and options may be partly filled.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error) {
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--param" || arg == "--rate" || arg == "--block") {
      if (!hasValue) {
        error = arg + " needs a value";
        return false;
      }
      // Takes the next argument whatever it looks like and moves i past it, so it isn't parsed
      // again as an option or a file name.
      const std::string& value = args[++i];
      if (arg == "--param") {
        // Splits at the last equals sign, so a parameter name may contain one: "A=B=0.5" sets
        // "A=B" to 0.5. An empty name is refused here; an empty value passes and is refused later
        // by ApplyParams, with a different exit status.
        const size_t equals = value.rfind('=');
        if (equals == std::string::npos || equals == 0) {
          error = "--param takes NAME=VALUE, not \"" + value + "\"";
          return false;
        }
        options.params.emplace_back(value.substr(0, equals), value.substr(equals + 1));
      } else if (arg == "--rate" && !ParseWhole(value, kMinRate, kMaxRate, options.rate)) {
        // Only a bad number gets here. For a good one the condition itself has already stored the
        // rate, and no later branch applies; --block works the same way.
        error = "--rate takes a whole number of Hz from " + std::to_string(kMinRate) + " to " +
                std::to_string(kMaxRate) + ", not \"" + value + "\"";
        return false;
      } else if (arg == "--block" && !ParseWhole(value, 1, kMaxBlock, options.block)) {
        error = "--block takes a whole number of frames from 1 to " + std::to_string(kMaxBlock) +
                ", not \"" + value + "\"";
        return false;
      }
    } else if (arg == "--mono" || arg == "--stereo") {
      options.channels = arg == "--mono" ? RenderOptions::Mono : RenderOptions::Stereo;
    } else if (arg == "--double") {
      options.useDouble = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      error = "unknown option " + arg;
      return false;
    } else {
      // A lone "-" also ends up here, as an ordinary name.
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) {
    error = "render takes PLUGIN IN.wav OUT.wav";
    return false;
  }
  options.plugin = positional[0];
  options.input = positional[1];
  options.output = positional[2];
  return true;
}

// Sets every --param through the plug-in's string-to-parameter call and reports
// what the plug-in shows for it afterwards.
int ApplyParams(HostedEffect& host, const RenderOptions& options, std::ostream& out, std::ostream& err) {
  // Applies the values in command-line order and stops at the first failure. Earlier ones stay set
  // in the plug-in, but Render then returns without processing or writing a file.
  for (const auto& [name, valueText] : options.params) {
    const int index = host.FindParameter(name);
    if (index < 0) {
      err << "vsthost: the plug-in has no parameter \"" << name << "\"; its parameters are:";
      for (int32_t i = 0; i < host.Record().numParams; ++i) {
        err << (i ? ", " : " ") << "\"" << host.ParameterName(i) << "\"";
      }
      err << "\n";
      return kExitParameter;
    }
    double number;
    // The number is only checked here, not used. The plug-in gets the text itself, since it alone
    // knows how its units map to the normalized value.
    if (!ParseNumber(valueText, number)) {
      err << "vsthost: the value of \"" << name << "\" must be a number, not \"" << valueText << "\"\n";
      return kExitParameter;
    }
    // The call takes a writable string; some plug-ins write it back.
    char text[256] = {};
    // copy adds no terminator. The zeroed array and the one byte held back provide it, so at most
    // 255 characters are passed on.
    valueText.copy(text, sizeof text - 1);
    if (host.Dispatch(vst2::effString2Parameter, index, 0, text) == 0) {
      err << "vsthost: the plug-in refused the value " << valueText << " for \"" << name << "\"\n";
      return kExitParameter;
    }
    // Reads the setting back instead of echoing the request, so the line shows what the plug-in
    // made of it, for example after rounding or limiting.
    out << name << " = " << host.DispatchString(vst2::effGetParamDisplay, index);
    const std::string label = host.DispatchString(vst2::effGetParamLabel, index);
    if (!label.empty()) out << " " << label;
    out << " (normalized " << host.ParameterValue(index) << ")\n";
  }
  return kExitOk;
}

// Runs the whole file through the plug-in in blocks, with Sample the process
// call's sample type, and fills output with its first two outputs.
template <typename Sample, typename Process>
void ProcessFile(vst2::Effect& record, Process process, const AudioData& input, bool stereoInput,
                 int block, AudioData& output) {
  // AudioData interleaves its channels, while the process call takes one array per channel, so
  // each block is split up, processed and interleaved again. There must be at least one output,
  // because outBuffers[0] is read without a test; Render checks this before calling.
  const int inputs = record.numInputs;
  const int outputs = record.numOutputs;
  const int64_t frames = input.Frames();
  std::vector<std::vector<Sample>> inBuffers(static_cast<size_t>(inputs), std::vector<Sample>(block));
  std::vector<std::vector<Sample>> outBuffers(static_cast<size_t>(outputs), std::vector<Sample>(block));
  // Never an empty pointer array, even for a plug-in without inputs.
  std::vector<Sample*> inPointers(static_cast<size_t>(inputs) + 1, nullptr);
  std::vector<Sample*> outPointers(static_cast<size_t>(outputs) + 1, nullptr);
  // The pointers are taken once and serve every block, which holds only as long as the buffers
  // aren't resized.
  for (int c = 0; c < inputs; ++c) inPointers[c] = inBuffers[c].data();
  for (int c = 0; c < outputs; ++c) outPointers[c] = outBuffers[c].data();

  output.samples.assign(static_cast<size_t>(frames) * 2, 0.0);
  const int fileChannels = input.channels;
  for (int64_t start = 0; start < frames; start += block) {
    // With 1300 frames and a block of 512, the blocks start at 0, 512 and 1024 and hold 512, 512
    // and 276 frames. An empty file never enters the loop and gives an empty output.
    const int count = static_cast<int>(std::min<int64_t>(block, frames - start));
    for (int c = 0; c < inputs; ++c) {
      // Input 0 takes the left (first) channel; input 1 the right, or in
      // stereo from a mono file the same left; in mono it stays silent.
      const bool fed = c == 0 || (c == 1 && stereoInput);
      // A mono file has no channel 1, so the second input falls back to channel 0 and the index
      // below stays within the frame.
      const int source = c < fileChannels ? c : 0;
      for (int i = 0; i < count; ++i) {
        // In a stereo file, frame 10 has its left sample at index 20 and its right at 21. Inputs
        // past the second are never fed and get zeros.
        inBuffers[c][i] = fed ? static_cast<Sample>(input.samples[(start + i) * fileChannels + source]) : 0;
      }
    }
    // Cleared outputs: a plug-in that leaves one unwritten gives silence, not the last block.
    for (auto& buffer : outBuffers) std::fill(buffer.begin(), buffer.end(), Sample(0));
    // Passes count and not block: in a short last block the input buffers still hold older samples
    // beyond count.
    process(&record, inPointers.data(), outPointers.data(), count);
    for (int i = 0; i < count; ++i) {
      output.samples[(start + i) * 2] = outBuffers[0][i];
      // A single output is copied to both sides; outputs after the second are processed but not
      // kept.
      output.samples[(start + i) * 2 + 1] = outBuffers[outputs > 1 ? 1 : 0][i];
    }
  }
}

int Render(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(args, options, error)) return UsageError(err, error);

  AudioData input;
  if (!ReadWavFile(options.input, input, error)) {
    err << "vsthost: cannot read " << options.input << ": " << error << "\n";
    return kExitFile;
  }
  // ProcessFile feeds at most two channels, so a file with more would lose the rest without
  // notice.
  if (input.channels > 2) {
    err << "vsthost: " << options.input << " has " << input.channels
        << " channels; the host renders mono or stereo files\n";
    return kExitFile;
  }
  // An explicit option wins over the file: --stereo makes this true for a mono file, and --mono
  // makes it false for a stereo one. With neither, the file's channel count decides.
  const bool stereoInput = options.channels == RenderOptions::Stereo ||
                           (options.channels == RenderOptions::FromFile && input.channels == 2);
  // Only the label changes, not the samples: 48000 frames read at 48000 Hz last one second, but
  // written at 96000 Hz they play in half a second.
  const int rate = options.rate > 0 ? options.rate : input.rate;

  int status = kExitOk;
  std::unique_ptr<HostedEffect> host = LoadOrReport(options.plugin, err, status);
  if (!host) return status;
  vst2::Effect& record = host->Record();
  if (record.numOutputs < 1) {
    err << "vsthost: the plug-in has no outputs\n";
    return kExitPlugin;
  }
  // Both the flag and the function pointer are required, since the pointer is called directly in
  // ProcessFile and a null one would crash. The float path below makes the same pair of checks.
  if (options.useDouble && (!(record.flags & vst2::kFlagCanDoubleReplacing) || !record.processDoubleReplacing)) {
    err << "vsthost: --double: the plug-in does not announce processDoubleReplacing\n";
    return kExitPlugin;
  }
  if (!options.useDouble && (!(record.flags & vst2::kFlagCanReplacing) || !record.processReplacing)) {
    err << "vsthost: the plug-in does not announce processReplacing\n";
    return kExitPlugin;
  }

  // Rate and block size come first, so the plug-in knows them when the parameters arrive and when
  // the mains go on.
  host->SetSampleRate(rate);
  host->SetBlockSize(options.block);
  status = ApplyParams(*host, options, out, err);
  // Processing hasn't started yet, so this return owes the plug-in no stop or mains-off call.
  if (status != kExitOk) return status;
  host->Dispatch(vst2::effSetProcessPrecision, 0,
                 options.useDouble ? vst2::kProcessPrecision64 : vst2::kProcessPrecision32);
  host->Dispatch(vst2::effMainsChanged, 0, 1);
  host->Dispatch(vst2::effStartProcess);
  AudioData output;
  output.channels = 2;
  output.rate = rate;
  // The template argument must match the sample type of the function passed, because ProcessFile
  // builds its buffers from it.
  if (options.useDouble) {
    ProcessFile<double>(record, record.processDoubleReplacing, input, stereoInput, options.block, output);
  } else {
    ProcessFile<float>(record, record.processReplacing, input, stereoInput, options.block, output);
  }
  // Undoes the two start calls in reverse order: processing stops before the mains go off.
  host->Dispatch(vst2::effStopProcess);
  host->Dispatch(vst2::effMainsChanged, 0, 0);
  // Fetched now because the summary line needs it after the plug-in is gone. Past the reset
  // neither host nor record may be used.
  const std::string effectName = host->DispatchString(vst2::effGetEffectName);
  host.reset();  // close and unload before the file is written

  if (!WriteWavFile(options.output, output, SampleFormat::Float32, error)) {
    err << "vsthost: " << error << "\n";
    return kExitFile;
  }
  out << "rendered " << output.Frames() << " frames (" << (stereoInput ? "stereo" : "mono")
      << " in, stereo out) at " << rate << " Hz in blocks of " << options.block << " through "
      << effectName << " (" << (options.useDouble ? "double" : "float") << ") to " << options.output
      << "\n";
  return kExitOk;
}

int Synth(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string path;
  double seconds = kGuitarPhraseSeconds;
  int rate = kDefaultSynthRate;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--seconds" || arg == "--rate") {
      if (i + 1 >= args.size()) return UsageError(err, arg + " needs a value");
      const std::string& value = args[++i];
      // ParseNumber writes straight into seconds, even for a value refused here. That does no
      // harm, as the refusal ends the command.
      if (arg == "--seconds" && (!ParseNumber(value, seconds) || seconds <= 0.0 || seconds > 3600.0)) {
        return UsageError(err, "--seconds takes a length above 0 and up to 3600, not \"" + value + "\"");
      }
      if (arg == "--rate" && !ParseWhole(value, kMinRate, kMaxRate, rate)) {
        return UsageError(err, "--rate takes a whole number of Hz from " + std::to_string(kMinRate) +
                                   " to " + std::to_string(kMaxRate) + ", not \"" + value + "\"");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option " + arg);
    } else if (path.empty()) {
      // An empty path means that no file name has been seen yet, so a second name falls through to
      // the error below.
      path = arg;
    } else {
      return UsageError(err, "synth takes one file name");
    }
  }
  if (path.empty()) return UsageError(err, "synth takes OUT.wav");
  const AudioData audio = SynthesizeGuitarPhrase(seconds, rate);
  std::string error;
  if (!WriteWavFile(path, audio, SampleFormat::Float32, error)) {
    err << "vsthost: " << error << "\n";
    return kExitFile;
  }
  out << "wrote " << audio.Frames() << " frames of the test phrase (mono, " << rate << " Hz) to " << path << "\n";
  return kExitOk;
}

}  // namespace

// args starts at the command word, without the program's own name, and the handlers rely on this
// when they read from index 1. Help that was asked for goes to out with status 0, while a missing
// or unknown command goes to err with kExitUsage.
int RunVstHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "no command");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return kExitOk;
  }
  if (command == "list") return List(args, out, err);
  if (command == "render") return Render(args, out, err);
  if (command == "synth") return Synth(args, out, err);
  return UsageError(err, "unknown command \"" + command + "\"");
}
