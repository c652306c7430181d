#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a short host session in the input format that chunk_fuzz.cpp and
dispatch_fuzz.cpp read (their opening comments describe it; the selector
tables here follow theirs). The seeds give the fuzzer well-formed starting
points: valid bank and program chunks and near-misses of them, and the calls
and signals that have broken plug-ins before (bad rates and block sizes,
indexes just outside the range, NaN and huge samples followed by clean ones).
Run it again after changing either format; it rewrites the folders.
"""
import math
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PARAMS = {"varnok": 23, "tolvane": 13}

# dispatch_fuzz.cpp: kOpcodes, kValues and kOpts, by position.
OPCODES = ["open", "set_program", "get_program", "set_program_name", "get_program_name",
           "get_param_label", "get_param_display", "get_param_name", "set_sample_rate",
           "set_block_size", "mains_changed", "edit_get_rect", "edit_close", "edit_idle",
           "get_chunk", "set_chunk", "process_events", "can_be_automated",
           "string_to_parameter", "get_program_name_indexed", "get_input_properties",
           "get_output_properties", "get_plug_category", "set_bypass", "get_effect_name",
           "get_vendor_string", "get_product_string", "get_vendor_version", "vendor_specific",
           "can_do", "get_tail_size", "idle", "get_parameter_properties", "get_vst_version",
           "begin_set_program", "end_set_program", "start_process", "stop_process",
           "set_process_precision"]
VALUES = [0, 1, -1, 2, 7, 64, 256, 512, 4096, 65536, 65537, 1 << 30, 2**31 - 1, -(1 << 30),
          -2**31, 2**31, -2**63, 2**63 - 1]
OPTS = [0.0, -1.0, -48000.0, "nan", "inf", "-inf", "flt_min", "-flt_min", "denormal", 1e12,
        "flt_max", 1.0, 7999.0, 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0,
        384000.0, 768000.0, 768001.0, 1e6]
TEXT_OPCODES = {"set_program_name", "string_to_parameter", "can_do"}
# Process paths, by operation byte; 128 and over in the signal byte adds bad samples.
FLOAT, DOUBLE, ACCUMULATE = 3, 4, 5
SINE, NOISE, SILENCE = 0, 1, 2
# dispatch_fuzz.cpp: kBadSamples, by position.
NAN, INF, NEG_INF, HUGE, NEG_HUGE, FLT_MAX, E300, FLT_SUBNORMAL, DBL_SUBNORMAL = range(9)


def index_selector(index, params):
    """An index in -1..params as IndexFrom reads it."""
    assert -1 <= index <= params
    return bytes([index + 1])


def value_selector(value):
    return bytes([VALUES.index(value)])


def opt_selector(opt):
    if opt in OPTS:
        return bytes([OPTS.index(opt)])
    return bytes([255]) + struct.pack("<f", opt)  # raw float bits


def dispatch(opcode, index=0, value=0, opt=0.0, params=23, text=None, chunk=None):
    out = bytes([0, OPCODES.index(opcode)]) + index_selector(index, params)
    out += value_selector(value) + opt_selector(opt)
    if opcode in TEXT_OPCODES:
        if text is None:
            out += bytes([255])  # no text at all: a null pointer
        else:
            out += bytes([len(text)]) + text
    if opcode == "set_chunk":
        out += struct.pack("<H", len(chunk)) + chunk
    return out


def process(path, frames, signal=SINE, amplitude=200, bad=(), layout=0):
    """A process call of frames frames (frames below the host's limit)."""
    selector, low = divmod(frames, 256)
    if bad:
        # A signal byte of 128 or more adds 1 + (byte >> 4) % 8 bad samples;
        # byte % 3 picks the waveform.
        signal = next(b for b in range(128, 256)
                      if b % 3 == signal and 1 + (b >> 4) % 8 == len(bad))
    out = bytes([path, selector, signal, layout, amplitude, low])
    for channel, position, kind in bad:
        out += bytes([channel]) + struct.pack("<H", position) + bytes([kind])
    return out


def set_parameter(index, opt, params):
    return bytes([6]) + index_selector(index, params) + opt_selector(opt)


def host_start(params, rate=48000.0, block=256):
    return (dispatch("set_sample_rate", opt=rate, params=params) +
            dispatch("set_block_size", value=block, params=params) +
            dispatch("mains_changed", value=1, params=params))


def dispatch_seeds(params):
    p = params
    start = host_start(p)
    clean = process(FLOAT, 256) + process(DOUBLE, 256)
    seeds = {"daw_session": start + clean + process(ACCUMULATE, 256, NOISE) +
             set_parameter(0, 1.0, p) + process(FLOAT, 100, NOISE) +
             dispatch("mains_changed", value=0, params=p)}
    for name, kind in [("nan", NAN), ("inf", INF), ("neg_inf", NEG_INF), ("huge", HUGE),
                       ("flt_max", FLT_MAX), ("e300", E300), ("subnormal", FLT_SUBNORMAL)]:
        for path, path_name in [(FLOAT, "float"), (DOUBLE, "double")]:
            seeds["bad_%s_%s" % (name, path_name)] = (
                start + process(path, 256) + process(path, 256, bad=[(0, 100, kind), (1, 7, kind)]) +
                process(path, 256))
    seeds["bad_subnormal_double"] = start + process(DOUBLE, 256, bad=[(0, 3, DBL_SUBNORMAL)]) + clean
    for opt in ["flt_min", "denormal", 0.0, -1.0, "nan", "inf", 1e12, 7999.0, 8000.0, 768000.0,
                768001.0]:
        seeds["rate_%s" % opt] = (start + dispatch("set_sample_rate", opt=opt, params=p) + clean +
                                  dispatch("set_sample_rate", opt=48000.0, params=p) + clean)
    for value in [0, -1, 1, 7, 65537, 1 << 30, 2**31 - 1, -2**63]:
        seeds["block_%d" % value] = (start + dispatch("set_block_size", value=value, params=p) +
                                     process(FLOAT, 511, NOISE) + process(DOUBLE, 512) + clean)
    texts = b""
    for opcode in ["get_param_label", "get_param_display", "get_param_name",
                   "get_program_name_indexed", "can_be_automated", "get_parameter_properties",
                   "get_input_properties", "get_output_properties"]:
        for index in [-1, 0, p - 1, p]:
            texts += dispatch(opcode, index=index, params=p)
    seeds["text_indexes"] = texts + dispatch("get_program_name", params=p) + dispatch(
        "get_effect_name", params=p) + dispatch("get_vendor_string", params=p) + dispatch(
            "get_product_string", params=p)
    seeds["text_in"] = (dispatch("string_to_parameter", index=0, text=b"0.7", params=p) +
                        dispatch("string_to_parameter", index=p - 1, text=b" 0.7 ", params=p) +
                        dispatch("string_to_parameter", index=p, text=b"1", params=p) +
                        dispatch("string_to_parameter", index=1, params=p) +
                        dispatch("set_program_name", text=b"a program name longer than 24",
                                 params=p) +
                        dispatch("can_do", text=b"receiveVstMidiEvent", params=p) + clean)
    seeds["programs"] = (dispatch("set_program", value=1, params=p) +
                         dispatch("set_program", value=-1, params=p) +
                         dispatch("set_program", value=0, params=p) +
                         dispatch("get_program", params=p) + dispatch("get_chunk", params=p) +
                         dispatch("get_chunk", index=1, params=p) +
                         dispatch("set_chunk", index=1, chunk=program_chunk([0.5] * p), params=p) +
                         dispatch("set_chunk", chunk=bank_chunk("-", [0.25] * p), params=p) +
                         start + clean)
    seeds["editor"] = (dispatch("edit_get_rect", params=p) + dispatch("edit_idle", params=p) +
                       dispatch("edit_close", params=p) + clean)
    seeds["parameters"] = b"".join(set_parameter(i, opt, p) for i in range(-1, p + 1)
                                   for opt in [0.0, 1.0, "nan", "inf", -1.0, 0.7]) + clean
    seeds["layouts"] = start + b"".join(process(path, 256, NOISE, layout=layout)
                                        for path in [FLOAT, DOUBLE, ACCUMULATE]
                                        for layout in [1, 4, 6, 24])
    return seeds


def program_chunk(values, version=0x10000):
    return b"tffp" + struct.pack("<I", version) + b"".join(struct.pack("<d", v) for v in values)


def bank_chunk(name, values, stored=1):
    name = name.encode()
    out = b"tffp" + struct.pack("<I", 0x10000) + struct.pack("<I", len(name)) + name
    out += bytes([stored])
    if stored == 1:
        out += b"".join(struct.pack("<d", v) for v in values)
    return out


def chunk_record(bank, chunk):
    return bytes([1 if bank else 0]) + struct.pack("<H", len(chunk)) + chunk


def chunk_seeds(params):
    p = params
    # Values of every kind: the ends of 0..1, between the steps of a switch,
    # far outside any range, a negative zero.
    mixed = [[0.0, 0.25, 0.5, 0.7, 1.0, 2.0, 10.0, -5.0, 1e9, -1e9, -0.0][i % 11] for i in range(p)]
    halves = [0.5] * p
    seeds = {
        "program_mixed": chunk_record(False, program_chunk(mixed)),
        "program_halves": chunk_record(False, program_chunk(halves)),
        "program_zeros": chunk_record(False, program_chunk([0.0] * p)),
        "program_huge": chunk_record(False, program_chunk([1e300] * p)),
        "bank_mixed": chunk_record(True, bank_chunk("-", mixed)),
        "bank_long_name": chunk_record(True, bank_chunk("a name of forty characters, far too long", halves)),
        "bank_not_stored": chunk_record(True, bank_chunk("Empty", [], stored=0)),
        # Near-misses, each refused: the old values must stay.
        "refused_short": chunk_record(False, program_chunk(halves)[:-1]),
        "refused_long": chunk_record(False, program_chunk(halves) + b"\0"),
        "refused_version": chunk_record(False, program_chunk(halves, version=0x10001)),
        "refused_nan": chunk_record(False, program_chunk([math.nan] + halves[1:])),
        "refused_inf": chunk_record(True, bank_chunk("-", halves[:-1] + [math.inf])),
        "refused_stored_2": chunk_record(True, bank_chunk("-", halves, stored=2)),
        "refused_program_as_bank": chunk_record(True, program_chunk(halves)),
    }
    # Values set through setParameter and text first, then a refused and an accepted chunk.
    setup = b""
    for i in range(p):
        setup += bytes([2, i]) + struct.pack("<f", 0.7)
        setup += bytes([3, i, 3]) + b"0.3"
    seeds["changed_then_refused"] = (setup + seeds["refused_short"] + seeds["refused_nan"] +
                                     seeds["program_mixed"] + seeds["refused_stored_2"])
    seeds["bank_then_program"] = seeds["bank_mixed"] + seeds["program_zeros"] + seeds["bank_long_name"]
    return seeds


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    for plugin, params in PARAMS.items():
        write(plugin + "_chunk_fuzz", chunk_seeds(params))
        write(plugin + "_dispatch_fuzz", dispatch_seeds(params))


if __name__ == "__main__":
    main()
