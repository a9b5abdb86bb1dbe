#!/usr/bin/env python3
"""Writes the COLLADA documents the model tests and benchmarks read.

  make_collada_models.py [FOLDER]      the two-bone skinned arm (FOLDER/arm.dae with its
                                       picture FOLDER/textures/arm.png) and the broken
                                       documents in FOLDER/edge/; FOLDER is assets/models
  make_collada_models.py torus PATH    a torus of 25,000 vertices and 50,000 triangles

The arm lies along x in centimetres (unit 0.01): the upper arm from 0 to 100 on joint "upper",
the forearm from 100 to 200 on joint "fore", whose node sits at x = 100 with a matrix and a
sid. Its skin gives every vertex one to five influences; a four-key matrix animation turns the
forearm a quarter about z. A second primitive element, a coloured hand at the tip, makes the
skin two skinned meshes of one name. Materials are bound through bind_material: the arm's
texture comes from textures/arm.png, the hand's colour from a lambert diffuse.
"""
import math
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def numbers(values):
    return " ".join(("%.6g" % v) if isinstance(v, float) else str(v) for v in values)


def source(sid, values, params, kind="float"):
    stride = len(params)
    array = "float_array" if kind == "float" else "Name_array"
    type_ = "float4x4" if params == ["TRANSFORM"] else ("name" if kind == "name" else "float")
    if type_ == "float4x4":
        stride = 16
    count = len(values) // stride
    body = " ".join(values) if kind == "name" else numbers(values)
    param_xml = "".join('<param name="%s" type="%s"/>' % (p, type_) for p in params)
    return ('<source id="%s"><%s id="%s-array" count="%d">%s</%s>'
            '<technique_common><accessor source="#%s-array" count="%d" stride="%d">%s'
            '</accessor></technique_common></source>\n'
            % (sid, array, sid, len(values), body, array, sid, count, stride, param_xml))


def rotation_z(degrees, tx):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [c, -s, 0.0, tx, s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def arm():
    # Ten positions along the arm, two rows; then four for the hand.
    xs = [0, 50, 100, 150, 200]
    positions = []
    for x in xs:
        positions += [float(x), -20.0, 0.0, float(x), 20.0, 0.0]
    positions += [200.0, -30.0, 0.0, 240.0, -30.0, 0.0, 240.0, 30.0, 0.0, 200.0, 30.0, 0.0]
    normals = [0.0, 0.0, -1.0]
    uvs = [0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0]
    colors = [1.0, 0.5, 0.25, 0.25, 1.0, 0.5]
    # Triangles of the arm: position, normal, texture coordinate per corner.
    tris = []
    for i in range(4):
        a, b, c, d = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
        for p, t in ((a, 0), (b, 2), (c, 1), (c, 1), (b, 2), (d, 3)):
            tris += [p, 0, t]
    # The hand: position and colour per corner.
    hand = [10, 0, 11, 1, 12, 0, 10, 0, 12, 1, 13, 1]

    # Influences per position: (joint, weight) pairs; joint -1 binds to nothing.
    influences = [
        [(0, 1.0)], [(0, 1.0)],
        [(0, 0.7), (1, 0.3)], [(0, 1.0)],
        [(0, 0.5), (1, 0.5)], [(0, 0.5), (1, 0.25), (1, 0.25)],
        [(1, 0.4), (0, 0.3), (1, 0.1), (0, 0.1), (1, 0.1)], [(1, 1.0)],
        [(1, 1.0)], [(1, 0.6), (-1, 0.4)],
        [(1, 1.0)], [(1, 1.0)], [(1, 1.0)], [(1, 1.0)],
    ]
    weights, vcount, v = [], [], []
    for entry in influences:
        vcount.append(len(entry))
        for joint, weight in entry:
            v += [joint, len(weights)]
            weights.append(weight)

    keys = []
    for k in range(4):
        keys += rotation_z(30.0 * k, 100.0)

    return """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit meter="0.01" name="centimeter"/><up_axis>Y_UP</up_axis></asset>
<library_images><image id="arm-image"><init_from>textures\\arm.png</init_from></image></library_images>
<library_effects>
<effect id="arm-effect"><profile_COMMON>
<newparam sid="arm-surface"><surface type="2D"><init_from>arm-image</init_from></surface></newparam>
<newparam sid="arm-sampler"><sampler2D><source>arm-surface</source><wrap_s>CLAMP</wrap_s><wrap_t>MIRROR</wrap_t><magfilter>NEAREST</magfilter></sampler2D></newparam>
<technique sid="common"><phong><emission><color>0.1 0.1 0.1 1</color></emission><ambient><color>0.2 0.2 0.2 1</color></ambient><diffuse><texture texture="arm-sampler" texcoord="UV0"/></diffuse><specular><color>0.5 0.5 0.5 1</color></specular><shininess><float>20</float></shininess></phong></technique>
</profile_COMMON></effect>
<effect id="hand-effect"><profile_COMMON><technique sid="common"><lambert><diffuse><color>0.9 0.8 0.7 1</color></diffuse></lambert></technique></profile_COMMON></effect>
</library_effects>
<library_materials>
<material id="arm-material"><instance_effect url="#arm-effect"/></material>
<material id="hand-material"><instance_effect url="#hand-effect"/></material>
</library_materials>
<library_geometries><geometry id="arm-mesh"><mesh>
""" + source("arm-positions", positions, ["X", "Y", "Z"]) \
        + source("arm-normals", normals, ["X", "Y", "Z"]) \
        + source("arm-uvs", uvs, ["S", "T"]) \
        + source("arm-colors", colors, ["R", "G", "B"]) + """<vertices id="arm-vertices"><input semantic="POSITION" source="#arm-positions"/></vertices>
<triangles material="skinMat" count="%d"><input semantic="VERTEX" source="#arm-vertices" offset="0"/><input semantic="NORMAL" source="#arm-normals" offset="1"/><input semantic="TEXCOORD" source="#arm-uvs" offset="2" set="0"/><p>%s</p></triangles>
<triangles material="handMat" count="2"><input semantic="VERTEX" source="#arm-vertices" offset="0"/><input semantic="COLOR" source="#arm-colors" offset="1"/><p>%s</p></triangles>
</mesh></geometry></library_geometries>
<library_controllers><controller id="arm-skin"><skin source="#arm-mesh">
<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
""" % (len(tris) // 9, numbers(tris), numbers(hand)) \
        + source("arm-joints", ["upper", "fore"], ["JOINT"], kind="name") \
        + source("arm-binds", [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0,
                               1.0, 0.0, 0.0, -100.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0],
                 ["TRANSFORM"]) \
        + source("arm-weights", weights, ["WEIGHT"]) + """<joints><input semantic="JOINT" source="#arm-joints"/><input semantic="INV_BIND_MATRIX" source="#arm-binds"/></joints>
<vertex_weights count="%d"><input semantic="JOINT" source="#arm-joints" offset="0"/><input semantic="WEIGHT" source="#arm-weights" offset="1"/><vcount>%s</vcount><v>%s</v></vertex_weights>
</skin></controller></library_controllers>
<library_animations><animation id="fore-bend">
""" % (len(vcount), numbers(vcount), numbers(v)) \
        + source("bend-times", [0.0, 2.0 / 3.0, 4.0 / 3.0, 2.0], ["TIME"]) \
        + source("bend-keys", keys, ["TRANSFORM"]) + """<sampler id="bend-sampler"><input semantic="INPUT" source="#bend-times"/><input semantic="OUTPUT" source="#bend-keys"/></sampler>
<channel source="#bend-sampler" target="fore_node/transform"/>
</animation></library_animations>
<library_visual_scenes><visual_scene id="arm">
<node id="upper_node" sid="upper" type="JOINT"><matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
<node id="fore_node" sid="fore" type="JOINT"><matrix sid="transform">1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>
</node>
<node id="arm_node"><instance_controller url="#arm-skin"><skeleton>#upper_node</skeleton>
<bind_material><technique_common><instance_material symbol="skinMat" target="#arm-material"/><instance_material symbol="handMat" target="#hand-material"/></technique_common></bind_material>
</instance_controller></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#arm"/></scene>
</COLLADA>
"""


def arm_picture(x, y):
    return (255, 64 * x, 64 * y, 255)


def edge_documents(arm_text):
    """Broken documents, each failing with its own log line."""
    header = ('<?xml version="1.0"?>\n<COLLADA version="1.4.1"><library_geometries>'
              '<geometry id="g"><mesh>')
    positions = source("pos", [0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0], ["X", "Y", "Z"])
    vertices = '<vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>'
    footer = "</mesh></geometry></library_geometries></COLLADA>\n"
    return {
        "cut.dae": arm_text[: len(arm_text) // 2],
        "deep.dae": '<?xml version="1.0"?>\n<COLLADA>' + "<node>" * 1001 + "</node>" * 1001
                    + "</COLLADA>\n",
        "count_past_text.dae": header + positions.replace('count="9"', 'count="900000000"')
                               + vertices + footer,
        "index_past_accessor.dae": header + positions + vertices
                                   + '<triangles count="1"><input semantic="VERTEX" source="#v"'
                                     ' offset="0"/><p>0 1 7</p></triangles>' + footer,
    }


def torus(path):
    """25,000 vertices (250 around the ring by 100 around the tube), 50,000 triangles, with
    normals and texture coordinates; the seams wrap, so every vertex is shared."""
    ring, tube, big, small = 250, 100, 2.0, 0.5
    positions, normals, uvs = [], [], []
    for i in range(ring):
        a = 2 * math.pi * i / ring
        for j in range(tube):
            b = 2 * math.pi * j / tube
            nx, ny, nz = math.cos(a) * math.cos(b), math.sin(a) * math.cos(b), math.sin(b)
            positions += [(big + small * math.cos(b)) * math.cos(a),
                          (big + small * math.cos(b)) * math.sin(a), small * math.sin(b)]
            normals += [nx, ny, nz]
            uvs += [i / ring, j / tube]
    p = []
    for i in range(ring):
        for j in range(tube):
            a = i * tube + j
            b = ((i + 1) % ring) * tube + j
            c = ((i + 1) % ring) * tube + (j + 1) % tube
            d = i * tube + (j + 1) % tube
            for corner in (a, b, c, a, c, d):
                p += [corner, corner, corner]
    text = ('<?xml version="1.0" encoding="utf-8"?>\n<COLLADA version="1.4.1">'
            '<asset><unit meter="1"/></asset><library_geometries><geometry id="torus"><mesh>\n'
            + source("torus-positions", positions, ["X", "Y", "Z"])
            + source("torus-normals", normals, ["X", "Y", "Z"])
            + source("torus-uvs", uvs, ["S", "T"])
            + '<vertices id="torus-vertices"><input semantic="POSITION" source="#torus-positions"/>'
              '</vertices>\n<triangles count="%d"><input semantic="VERTEX" source="#torus-vertices"'
              ' offset="0"/><input semantic="NORMAL" source="#torus-normals" offset="1"/>'
              '<input semantic="TEXCOORD" source="#torus-uvs" offset="2" set="0"/><p>%s</p>'
              '</triangles>\n</mesh></geometry></library_geometries>\n'
              '<library_visual_scenes><visual_scene id="scene"><node id="torus-node">'
              '<instance_geometry url="#torus"/></node></visual_scene></library_visual_scenes>'
              '<scene><instance_visual_scene url="#scene"/></scene></COLLADA>\n'
            % (len(p) // 9, numbers(p)))
    with open(path, "w") as out:
        out.write(text)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "torus":
        torus(sys.argv[2])
        return
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "models")
    os.makedirs(os.path.join(folder, "textures"), exist_ok=True)
    os.makedirs(os.path.join(folder, "edge"), exist_ok=True)
    text = arm()
    with open(os.path.join(folder, "arm.dae"), "w") as out:
        out.write(text)
    with open(os.path.join(folder, "textures", "arm.png"), "wb") as out:
        out.write(png(4, 4, arm_picture))
    for name, body in edge_documents(text).items():
        with open(os.path.join(folder, "edge", name), "w") as out:
            out.write(body)


if __name__ == "__main__":
    main()
