#!/usr/bin/python3
"""Makes an 8-bit copy of a PP-OCR graph, for bench/int8-graphs.

  quantize_graph.py inputs FOLDER         calibration pictures, as the nets are shown them
  quantize_graph.py probe GRAPH PROBED    GRAPH with every tensor to be quantised made an output
  quantize_graph.py quantize GRAPH RANGES QUANTIZED

GRAPH is a graph as ONNX Runtime saves it at its basic level (save_optimized_graph GRAPH SAVED
basic): batch normalisations folded into the convolutions, every node a standard operator.
RANGES is what measure_ranges printed for PROBED over the pictures of `inputs`.

The quantised graph is static QDQ, the form ONNX Runtime turns into its 8-bit kernels when it
optimises a graph: every convolution's weights are int8, symmetric, one scale per output
channel; the tensors a convolution reads and writes are uint8 with the ranges the calibration
pictures gave them, each passed through a QuantizeLinear / DequantizeLinear pair. Everything else
(activations, attention, the last softmax) stays float. The pairs are of the com.microsoft domain,
whose DequantizeLinear takes one scale per channel at any opset (the graphs are of opsets 9 and 11,
where the standard one does not; a graph of opset 9 is converted to 11 first, where QLinearConv
exists).

Everything is made from files the set-up installs (the DejaVu and WenQuanYi fonts) and a fixed
seed: the same calibration on every machine. Only Debian's python3-onnx, python3-numpy and
python3-pil are used.
"""

import os
import random
import struct
import sys

import numpy
import onnx
from onnx import helper, numpy_helper, version_converter
from PIL import Image, ImageDraw, ImageFont

MS_DOMAIN = "com.microsoft"
LINE_HEIGHT = 48  # the recognition net's input height
COLUMNS_PER_STEP = 8  # the recognition net's columns per output step
DETECTOR_STRIDE = 32
DETECTOR_MARGIN = 16

FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
]
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

WORDS = (
    "File Edit View Window Help Open Save Close Settings Preferences Account Sign in out "
    "Search results Downloads Library Playlist Artist Album Volume Brightness Network Battery "
    "Connected Updated Cancel Apply OK Yes No Next Previous Play Pause Stop Record Export "
    "Import Share Delete Rename Properties Name Size Modified Type Status Ready Loading error "
    "warning the of and to in for with on at from by your this that new all more today"
).split()
NUMBERS = ["12:45", "3.14", "100%", "2026-12-17", "#4821", "$19.99", "(7)", "v1.29.0", "0.5 s"]
HANZI = (
    "文件编辑视图窗口帮助打开保存关闭设置账户登录搜索结果下载音乐播放暂停停止录制导出导入分享"
    "删除重命名属性名称大小修改类型状态就绪加载错误警告今天新的全部更多网络电池音量亮度已连接"
)
THEMES = [((255, 255, 255), (20, 20, 20)), ((30, 30, 34), (230, 230, 230)),
          ((240, 240, 235), (90, 90, 90)), ((32, 80, 160), (255, 255, 255)),
          ((250, 250, 250), (200, 40, 40)), ((45, 45, 45), (150, 200, 255))]


def phrase(rng):
    """A short line of the kind a window shows: words, numbers or Chinese, sometimes mixed."""
    kind = rng.random()
    if kind < 0.25:
        return "".join(rng.choice(HANZI) for _ in range(rng.randint(2, 12)))
    words = [rng.choice(WORDS) for _ in range(rng.randint(1, 6))]
    if rng.random() < 0.4:
        words.insert(rng.randint(0, len(words)), rng.choice(NUMBERS))
    if kind > 0.85:
        words.append("".join(rng.choice(HANZI) for _ in range(rng.randint(2, 5))))
    text = " ".join(words)
    return text.capitalize() if rng.random() < 0.5 else text


def font_for(text, rng, size):
    has_hanzi = any(ord(c) > 0x2e80 for c in text)
    return ImageFont.truetype(CJK_FONT if has_hanzi else rng.choice(FONTS), size)


def write_tensor(path, array):
    array = numpy.ascontiguousarray(array, dtype="<f4")
    with open(path, "wb") as file:
        file.write(struct.pack("<q", array.ndim))
        file.write(struct.pack("<%dq" % array.ndim, *array.shape))
        file.write(array.tobytes())


def line_tensor(rng):
    """One line cut as the helper cuts it (the text with a few pixels around), scaled to the
    recognition net's height, padded on the right to a whole step, normalised to [-1, 1]."""
    text = phrase(rng)
    size = rng.choice([11, 12, 13, 14, 16, 18, 22, 26, 32])
    font = font_for(text, rng, size)
    background, ink = rng.choice(THEMES)
    left, top, right, bottom = font.getbbox(text)
    pad = max(2, size // 4)
    picture = Image.new("RGB", (right - left + 2 * pad, bottom - top + 2 * pad), background)
    ImageDraw.Draw(picture).text((pad - left, pad - top), text, font=font, fill=ink)
    width = max(1, round(picture.width * LINE_HEIGHT / picture.height))
    picture = picture.resize((width, LINE_HEIGHT), Image.BILINEAR)
    padded = max(COLUMNS_PER_STEP * 2, -(-width // COLUMNS_PER_STEP) * COLUMNS_PER_STEP)
    bgr = numpy.asarray(picture, dtype=numpy.float32)[:, :, ::-1] * (2.0 / 255) - 1.0
    planes = numpy.zeros((1, 3, LINE_HEIGHT, padded), dtype=numpy.float32)
    planes[0, :, :, :width] = bgr.transpose(2, 0, 1)
    return planes


def window_tensor(rng):
    """A window-like picture of scattered lines, as the detector is shown it: on a canvas with a
    margin, whole strides, normalised by the ImageNet means and deviations in B, G, R order."""
    width, height = rng.choice([(640, 480), (960, 608), (1280, 704), (800, 800)])
    background, ink = rng.choice(THEMES)
    picture = Image.new("RGB", (width, height), background)
    draw = ImageDraw.Draw(picture)
    y = rng.randint(4, 30)
    while y < height - 20:
        size = rng.choice([10, 12, 14, 16, 20, 28])
        x = rng.randint(4, width // 3)
        text = phrase(rng)
        draw.text((x, y), text, font=font_for(text, rng, size), fill=ink)
        if rng.random() < 0.2:
            draw.rectangle((x - 6, y + size + 4, x + rng.randint(40, 300), y + size + 5), fill=ink)
        y += int(size * rng.uniform(1.6, 3.5))
    canvas_width = -(-(width + 2 * DETECTOR_MARGIN) // DETECTOR_STRIDE) * DETECTOR_STRIDE
    canvas_height = -(-(height + 2 * DETECTOR_MARGIN) // DETECTOR_STRIDE) * DETECTOR_STRIDE
    canvas = Image.new("RGB", (canvas_width, canvas_height), background)
    canvas.paste(picture, (DETECTOR_MARGIN, DETECTOR_MARGIN))
    bgr = numpy.asarray(canvas, dtype=numpy.float32)[:, :, ::-1] / 255
    bgr = (bgr - numpy.array([0.485, 0.456, 0.406])) / numpy.array([0.229, 0.224, 0.225])
    return bgr.transpose(2, 0, 1)[None].astype(numpy.float32)


def make_inputs(folder):
    rng = random.Random(17)
    for i in range(96):
        write_tensor(os.path.join(folder, "rec-%03d.tensor" % i), line_tensor(rng))
    for i in range(8):
        write_tensor(os.path.join(folder, "det-%03d.tensor" % i), window_tensor(rng))


def quantized_nodes(graph):
    """The convolutions whose weights are constants: the nodes made 8-bit."""
    constants = {initializer.name for initializer in graph.initializer}
    return [node for node in graph.node
            if node.op_type == "Conv" and node.domain == "" and node.input[1] in constants]


def activations(graph):
    """The tensors the quantised nodes read and write, in graph order, without repeats."""
    names = []
    for node in quantized_nodes(graph):
        for name in (node.input[0], node.output[0]):
            if name not in names:
                names.append(name)
    return names


def single_value(initializers, name):
    """The value of a constant of one element, or None."""
    if name not in initializers:
        return None
    value = numpy_helper.to_array(initializers[name])
    return float(value.reshape(-1)[0]) if value.size == 1 else None


def fold_affine_scales(graph):
    """Folds the learnable scale and offset that follow a convolution (Conv -> Mul by a constant ->
    Add of a constant, each read by nothing else) into the convolution's weights and bias: two
    float passes over the tensor fewer, and the 8-bit convolution writes the tensor the network
    goes on with. The same function of the input, up to float rounding."""
    initializers = {initializer.name: initializer for initializer in graph.initializer}
    readers = {}
    for node in graph.node:
        for name in node.input:
            readers.setdefault(name, []).append(node)
    graph_outputs = {output.name for output in graph.output}
    removed = set()
    for conv in quantized_nodes(graph):
        after = readers.get(conv.output[0], [])
        if len(after) != 1 or after[0].op_type != "Mul" or conv.output[0] in graph_outputs:
            continue
        mul = after[0]
        scale = single_value(initializers, [n for n in mul.input if n != conv.output[0]][0])
        after = readers.get(mul.output[0], [])
        if scale is None or len(after) != 1 or after[0].op_type != "Add":
            continue
        add = after[0]
        offset = single_value(initializers, [n for n in add.input if n != mul.output[0]][0])
        if offset is None or mul.output[0] in graph_outputs:
            continue
        weight = numpy_helper.to_array(initializers[conv.input[1]]).astype(numpy.float64)
        bias = numpy.zeros(weight.shape[0])
        if len(conv.input) > 2:
            bias = numpy_helper.to_array(initializers[conv.input[2]]).astype(numpy.float64)
        name = conv.input[1] + "_scaled"
        graph.initializer.extend([
            numpy_helper.from_array((weight * scale).astype(numpy.float32), name),
            numpy_helper.from_array((bias * scale + offset).astype(numpy.float32), name + "_bias")])
        del conv.input[1:]
        conv.input.extend([name, name + "_bias"])
        conv.output[0] = add.output[0]
        removed.update((id(mul), id(add)))
    kept = [node for node in graph.node if id(node) not in removed]
    del graph.node[:]
    graph.node.extend(kept)


def probe(path, probed):
    model = onnx.load(path)
    graph = model.graph
    fold_affine_scales(graph)
    outputs = {output.name for output in graph.output}
    for name in activations(graph):
        if name not in outputs:
            graph.output.append(helper.make_tensor_value_info(name, onnx.TensorProto.FLOAT, None))
    onnx.save(model, probed)


def read_ranges(path):
    ranges = {}
    with open(path) as file:
        for line in file:
            name, low, high = line.split()
            ranges[name] = (float(low), float(high))
    return ranges


def uint8_parameters(low, high):
    """Scale and zero point mapping [low, high] (widened to hold 0) onto 0..255."""
    low, high = min(low, 0.0), max(high, 0.0)
    scale = (high - low) / 255 if high > low else 1.0
    zero = int(numpy.clip(round(-low / scale), 0, 255))
    return numpy.float32(scale), numpy.uint8(zero)


def default_opset(model):
    return next(opset.version for opset in model.opset_import if opset.domain in ("", "ai.onnx"))


def quantize(path, ranges_path, quantized):
    model = onnx.load(path)
    if default_opset(model) < 11:
        # ONNX Runtime's 8-bit convolution, QLinearConv, is an operator of opset 10 on.
        model = version_converter.convert_version(model, 11)
    graph = model.graph
    fold_affine_scales(graph)
    ranges = read_ranges(ranges_path)
    initializers = {initializer.name: initializer for initializer in graph.initializer}
    new_initializers, new_nodes = [], {}

    # The activations: one QuantizeLinear/DequantizeLinear pair after each tensor's producer, read
    # by every consumer in its place (the graph's own outputs keep their float producer).
    renamed = {}
    for name in activations(graph):
        if name not in ranges:
            sys.exit("quantize_graph: no range measured for %s" % name)
        scale, zero = uint8_parameters(*ranges[name])
        new_initializers += [numpy_helper.from_array(numpy.array(scale), name + "_scale"),
                             numpy_helper.from_array(numpy.array(zero), name + "_zero")]
        new_nodes[name] = [
            helper.make_node("QuantizeLinear", [name, name + "_scale", name + "_zero"],
                             [name + "_q"], domain=MS_DOMAIN),
            helper.make_node("DequantizeLinear", [name + "_q", name + "_scale", name + "_zero"],
                             [name + "_dq"], domain=MS_DOMAIN),
        ]
        renamed[name] = name + "_dq"

    # The weights: int8, one symmetric scale per output channel.
    weight_nodes = []
    for node in quantized_nodes(graph):
        weight = numpy_helper.to_array(initializers[node.input[1]]).astype(numpy.float32)
        channels = weight.shape[0]
        largest = numpy.abs(weight.reshape(channels, -1)).max(axis=1).astype(numpy.float64)
        bias = numpy.zeros(channels)
        if len(node.input) > 2 and node.input[2] in initializers:
            bias = numpy_helper.to_array(initializers[node.input[2]]).astype(numpy.float64)
        input_scale, _ = uint8_parameters(*ranges[node.input[0]])
        # A channel of (nearly) no weights still adds its bias, as int32 in steps of input scale
        # x weight scale: the step must be large enough for the bias to fit.
        scale = numpy.maximum(largest / 127, numpy.abs(bias) / (float(input_scale) * 2.0**30))
        scale = numpy.where(scale > 1e-30, scale, 1.0).astype(numpy.float32)
        shaped = scale.reshape((channels,) + (1,) * (weight.ndim - 1))
        values = numpy.clip(numpy.round(weight / shaped), -127, 127).astype(numpy.int8)
        name = node.input[1] + "_int8"
        new_initializers += [numpy_helper.from_array(values, name),
                             numpy_helper.from_array(scale, name + "_scale"),
                             numpy_helper.from_array(numpy.zeros(channels, numpy.int8),
                                                     name + "_zero")]
        weight_nodes.append(helper.make_node(
            "DequantizeLinear", [name, name + "_scale", name + "_zero"], [name + "_dq"],
            axis=0, domain=MS_DOMAIN))
        node.input[1] = name + "_dq"
        if len(node.input) > 2 and node.input[2] in initializers:
            # The bias as int32 in steps of input scale x weight scale, as the 8-bit kernel adds it.
            bias_scale = (numpy.float64(input_scale) * scale).astype(numpy.float32)
            name = node.input[2] + "_int32"
            new_initializers += [
                numpy_helper.from_array(numpy.round(bias / bias_scale).astype(numpy.int32), name),
                numpy_helper.from_array(bias_scale, name + "_scale")]
            weight_nodes.append(helper.make_node(
                "DequantizeLinear", [name, name + "_scale"], [name + "_dq"], axis=0,
                domain=MS_DOMAIN))
            node.input[2] = name + "_dq"

    nodes = list(weight_nodes)
    producers = {output for node in graph.node for output in node.output}
    for name in list(new_nodes):
        if name not in producers:  # a graph input: its pair comes first
            nodes += new_nodes.pop(name)
    for node in graph.node:
        for i, name in enumerate(node.input):
            if name in renamed:
                node.input[i] = renamed[name]
        nodes.append(node)
        for output in node.output:
            nodes += new_nodes.pop(output, [])
    del graph.node[:]
    graph.node.extend(nodes)
    graph.initializer.extend(new_initializers)
    # The float weights now quantised are read by nothing.
    used = {name for node in graph.node for name in node.input}
    kept = [initializer for initializer in graph.initializer if initializer.name in used]
    del graph.initializer[:]
    graph.initializer.extend(kept)
    if not any(opset.domain == MS_DOMAIN for opset in model.opset_import):
        model.opset_import.append(helper.make_opsetid(MS_DOMAIN, 1))
    onnx.save(model, quantized)


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "inputs":
        make_inputs(arguments[1])
    elif len(arguments) == 3 and arguments[0] == "probe":
        probe(arguments[1], arguments[2])
    elif len(arguments) == 4 and arguments[0] == "quantize":
        quantize(arguments[1], arguments[2], arguments[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
