#!/usr/bin/env python3
"""Writes the seed rows of the field catalogue and the sample bill types (data/seed/*.tsv).

Run it again after changing the layouts below; the build reads only the TSV files.
Positions are tenths of a millimetre on a 230 x 127 mm waybill; the entry fields on the form are placed
from them at the scale of the 869 x 480 pixel template picture.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "..", "..", "data", "seed")

PAPER_W, PAPER_H = 2300, 1270
PIC_W, PIC_H = 869, 480

# code, label, sample text, kind, printable, group, order
CATALOGUE = [
    ("ZDPJBH", "快递单号", "KD2026000001", "TEXT", 1, "单号", 10),
    ("CBFROMSITE", "始发站", "杭州", "TEXT", 1, "寄件人*", 20),
    ("ZDJFKHBM", "寄方编码", "C10086", "TEXT", 1, "寄件人*", 29),
    ("ZDHKR", "寄方单位", "杭州青隼电子商务有限公司", "TEXT", 1, "寄件人*", 30),
    ("ZDHKRLXR", "寄件联系人", "王小明", "TEXT", 1, "寄件人*", 40),
    ("ZDHKRDH", "寄件电话", "0571-88886666", "TEXT", 1, "寄件人*", 50),
    ("HKRHANDSET", "寄件手机", "13800138000", "TEXT", 1, "寄件人*", 60),
    ("EDTCOUNTRYFROM", "寄件国家", "中国", "TEXT", 1, "寄件人*", 65),
    ("ZDHKRS", "寄件省", "浙江省", "TEXT", 1, "寄件人*", 70),
    ("ZDHKRXS", "寄件市县", "杭州市", "TEXT", 1, "寄件人*", 80),
    ("EDTFJRTOWN", "寄件镇区", "西湖区", "TEXT", 1, "寄件人*", 90),
    ("ZDHKRDZ", "寄件地址", "文三路90号东部软件园科技大厦5楼", "TEXT", 1, "寄件人*", 100),
    ("ZDHKRYB", "寄方邮编", "310012", "TEXT", 1, "寄件人*", 110),
    ("ZDSIGN", "寄件人签名", "王小明", "TEXT", 1, "寄件人*", 120),
    ("CBDESTSITE", "目的站", "深圳", "TEXT", 1, "收件人*", 200),
    ("ZDSFKHBM", "收方编码", "R20001", "TEXT", 1, "收件人*", 205),
    ("ZDSKR", "收方单位", "深圳市海天贸易有限公司", "TEXT", 1, "收件人*", 210),
    ("ZDSKRLXR", "收件联系人", "李丽", "TEXT", 1, "收件人*", 220),
    ("ZDSKRDH", "收件电话", "0755-26668888", "TEXT", 1, "收件人*", 230),
    ("ZDSJRAREA", "收件大头笔", "深圳 南山", "TEXT", 1, "收件人*", 240),
    ("SKRHANDSET", "收件手机", "13912345678", "TEXT", 1, "收件人*", 250),
    ("EDTCOUNTRYDEST", "收件国家", "中国", "TEXT", 1, "收件人*", 255),
    ("ZDSKRS", "收件省", "广东省", "TEXT", 1, "收件人*", 260),
    ("ZDSKRXS", "收件市县", "深圳市", "TEXT", 1, "收件人*", 270),
    ("EDTSJRTOWN", "收件镇区", "南山区", "TEXT", 1, "收件人*", 280),
    ("ZDSKRDZ", "收件地址", "科技园南区高新南七道18号海天大厦1201室", "TEXT", 1, "收件人*", 290),
    ("ZDSKRYB", "收方邮编", "518057", "TEXT", 1, "收件人*", 300),
    ("ZDWPNR", "物品内容", "服装 2件", "TEXT", 1, "货物", 310),
    ("EDTAMOUNT", "件数", "1", "TEXT", 1, "货物", 320),
    ("EDTWEIGHT", "重量", "26.5kg", "TEXT", 1, "货物", 330),
    ("EDTMONEY", "总费用", "32", "TEXT", 1, "费用", 340),
    ("ZDUSERCODE", "快递帐号", "7550012345", "TEXT", 1, "费用", 350),
    ("ZDTIJI", "体积", "0.05", "TEXT", 1, "货物", 357),
    ("ZDDAISJE", "代收金额", "199", "TEXT", 1, "费用", 357),
    ("ZDSHOUXUFEE", "手续费", "2", "TEXT", 1, "费用", 358),
    ("ZDBJJE", "保价金额", "1000", "TEXT", 1, "费用", 359),
    ("ZDBJFEE", "保价费", "5", "TEXT", 1, "费用", 360),
    ("ZDYUNFEE", "运费", "20", "TEXT", 1, "费用", 361),
    ("ZDJIAJIFEE", "加急费", "3", "TEXT", 1, "费用", 362),
    ("ZDBAOZFEE", "包装费", "2", "TEXT", 1, "费用", 363),
    ("ZDSONGHFEE", "送货费", "0", "TEXT", 1, "费用", 364),
    ("ZDQITAFEE", "其他费", "0", "TEXT", 1, "费用", 365),
    ("ZDJEDX1", "金额大写1", "叁拾贰元整", "TEXT", 1, "费用", 366),
    ("ZDBZ", "备注", "易碎物品，请轻拿轻放", "TEXT", 1, "货物", 370),
    ("ZDNIAN", "年", "2026", "TEXT", 1, "日期", 380),
    ("ZDYUE", "月", "12", "TEXT", 1, "日期", 381),
    ("ZDRI", "日", "13", "TEXT", 1, "日期", 382),
    ("ZDTIME", "时间", "15:30", "TEXT", 1, "日期", 383),
    ("ZDTXT1", "固定文字1", "", "TEXT", 1, "其他", 390),
    ("ZDTXT2", "固定文字2", "", "TEXT", 1, "其他", 391),
] + [("DEFCHECK%d" % i, "勾选%d" % i, "√%d" % i, "CHECKBOX", 1, "勾选", 409 + i) for i in range(13)] + [
    ("ZDDEF1", "自定义1", "自定义一", "TEXT", 1, "自定义", 460),
    ("ZDDEF2", "自定义2", "自定义二", "TEXT", 1, "自定义", 461),
    ("ZDDEF3", "自定义3", "自定义三", "TEXT", 1, "自定义", 470),
    ("ZDDEF4", "自定义4", "自定义四", "TEXT", 1, "自定义", 471),
    ("ZDDEF5", "自定义5", "自定义五", "TEXT", 1, "自定义", 472),
    ("SELDATE", "寄件日期", "2026-12-13", "TEXT", 0, "日期", 500),
]

LABELS = {c[0]: c[1] for c in CATALOGUE}

# Item layouts: code -> (x, y, w, h, font size, bold, break chars, line pitch, fit param, font)
# The picture prints every label in front of its box (a one-character unit such as 年 after it), so each row leaves
# room for the label of the box to its right. The sender block spans 350-1110, the receiver block 1350-2110: their
# labels stay clear of the frame and the middle line, and the blocks mirror each other exactly.
STANDARD = {
    "ZDPJBH": (1650, 40, 560, 60, 12, 1, "", 0, "", "黑体"),
    "CBFROMSITE": (350, 130, 230, 55, 10, 0, "", 0, "", ""),
    "ZDHKRLXR": (350, 200, 280, 55, 10, 0, "", 0, "", ""),
    "ZDHKRDH": (800, 200, 310, 55, 10, 0, "", 0, "", ""),
    "ZDHKR": (350, 270, 760, 55, 10, 0, "", 0, "", ""),
    "ZDHKRDZ": (350, 340, 760, 150, 10, 0, "26", 50, "", ""),
    "ZDHKRYB": (350, 510, 230, 55, 10, 0, "", 0, "45", ""),
    "HKRHANDSET": (800, 510, 310, 55, 10, 0, "", 0, "", ""),
    "CBDESTSITE": (1350, 130, 130, 55, 10, 0, "", 0, "", ""),
    "ZDSJRAREA": (1680, 120, 430, 70, 14, 1, "", 0, "", "黑体"),
    "ZDSKRLXR": (1350, 200, 280, 55, 10, 0, "", 0, "", ""),
    "ZDSKRDH": (1800, 200, 310, 55, 10, 0, "", 0, "", ""),
    "ZDSKR": (1350, 270, 760, 55, 10, 0, "", 0, "", ""),
    "ZDSKRDZ": (1350, 340, 760, 150, 10, 0, "28", 50, "", ""),
    "ZDSKRYB": (1350, 510, 230, 55, 10, 0, "", 0, "45", ""),
    "SKRHANDSET": (1800, 510, 310, 55, 10, 0, "", 0, "", ""),
    "ZDWPNR": (330, 640, 780, 100, 10, 0, "26", 45, "", ""),
    "EDTAMOUNT": (330, 780, 150, 55, 10, 0, "", 0, "", ""),
    "EDTWEIGHT": (600, 780, 200, 55, 10, 0, "", 0, "", ""),
    "ZDTIJI": (920, 780, 190, 55, 10, 0, "", 0, "", ""),
    "ZDBZ": (330, 880, 780, 100, 9, 0, "26", 40, "", ""),
    "ZDSIGN": (330, 1060, 300, 55, 10, 0, "", 0, "", "楷体"),
    "ZDNIAN": (700, 1060, 120, 55, 10, 0, "", 0, "", ""),
    "ZDYUE": (880, 1060, 70, 55, 10, 0, "", 0, "", ""),
    "ZDRI": (1010, 1060, 70, 55, 10, 0, "", 0, "", ""),
    "EDTMONEY": (1500, 640, 250, 55, 10, 0, "", 0, "", ""),
    "ZDYUNFEE": (1950, 640, 250, 55, 10, 0, "", 0, "", ""),
    "ZDBJJE": (1500, 720, 250, 55, 10, 0, "", 0, "", ""),
    "ZDBJFEE": (1950, 720, 250, 55, 10, 0, "", 0, "", ""),
    "ZDDAISJE": (1500, 800, 250, 55, 10, 0, "", 0, "", ""),
    "ZDJEDX1": (1500, 880, 700, 55, 10, 0, "", 0, "", ""),
    "ZDUSERCODE": (1500, 960, 400, 55, 10, 0, "", 0, "", ""),
    "DEFCHECK0": (1350, 1060, 60, 55, 10, 0, "", 0, "", ""),
    "DEFCHECK1": (1750, 1060, 60, 55, 10, 0, "", 0, "", ""),
}

# The economy form keeps the main blocks but drops most fees, and prints the charge in boxes.
ECONOMY = {k: v for k, v in STANDARD.items()
           if k not in ("ZDBJFEE", "ZDJEDX1", "ZDUSERCODE", "ZDTIJI", "CBFROMSITE", "CBDESTSITE", "DEFCHECK1")}
ECONOMY["EDTMONEY"] = (1500, 640, 320, 55, 12, 0, "", 0, "60", "")

# The cash-on-delivery form puts the receiver on the left and the sender on the right.
def mirrored(layout):
    out = {}
    for code, v in layout.items():
        x = v[0]
        if code.startswith(("ZDHKR", "HKR", "CBFROMSITE")):
            x += 1000
        elif code.startswith(("ZDSKR", "SKR", "CBDESTSITE", "ZDSJRAREA")):
            x -= 1000
        out[code] = (x,) + v[1:]
    return out

COD = mirrored({k: v for k, v in STANDARD.items() if k not in ("ZDJEDX1",)})

# The electronic waybill: a 100 x 180 mm direct-thermal label, printed whole by the printer (no picture under it).
# The carrier part on top: a header, the destination code (大头笔) in large type, the sorting hub, the waybill number
# as a Code 128 barcode with its digits, the receiver and the sender, each in its own band between lines. The customer
# stub below, in a box of its own: contents, count, weight, remark, a QR code and the signature line.
# Shapes: code -> (kind, x, y, w, h, font size, bold, break chars, line pitch, options or font, fixed text)
EWAYBILL_W, EWAYBILL_H = 1000, 1800
EWAYBILL_PIC_W, EWAYBILL_PIC_H = 400, 720
EWAYBILL_FIELDS = {
    "ZDSJRAREA": (60, 170, 880, 145, 28, 1, "", 0, "", "黑体"),
    "CBDESTSITE": (230, 350, 700, 95, 18, 1, "", 0, "", "黑体"),
    "ZDSKRLXR": (165, 740, 315, 60, 11, 1, "", 0, "", ""),
    "SKRHANDSET": (500, 740, 440, 60, 11, 1, "", 0, "", ""),
    "ZDSKRDZ": (165, 805, 775, 140, 10, 0, "20", 45, "", ""),
    "ZDHKRLXR": (165, 975, 315, 55, 9, 0, "", 0, "", ""),
    "HKRHANDSET": (500, 975, 440, 55, 9, 0, "", 0, "", ""),
    "ZDHKRDZ": (165, 1035, 775, 130, 9, 0, "22", 40, "", ""),
    "ZDWPNR": (215, 1315, 455, 125, 10, 0, "11", 45, "", ""),
    "EDTAMOUNT": (215, 1450, 110, 55, 10, 0, "", 0, "", ""),
    "EDTWEIGHT": (485, 1450, 185, 55, 10, 0, "", 0, "", ""),
    "ZDBZ": (215, 1530, 725, 120, 9, 0, "21", 40, "", ""),
}
EWAYBILL_SHAPES = {
    # symbols of waybill fields
    "ZDPJBH": ("BARCODE", 90, 465, 820, 240, 10, 0, "", 0, "sym=code128;hrt=1", ""),
    "ZDDEF4": ("QRCODE", 710, 1225, 240, 240, 0, 0, "", 0, "ecc=M", ""),
    # frames and separators
    "EWB_FRAME": ("RECT", 30, 30, 940, 1150, 0, 0, "", 0, "lw=4", ""),
    "EWB_LINE_HEAD": ("LINE", 30, 150, 940, 0, 0, 0, "", 0, "lw=3", ""),
    "EWB_LINE_AREA": ("LINE", 30, 330, 940, 0, 0, 0, "", 0, "lw=3", ""),
    "EWB_LINE_HUB": ("LINE", 30, 450, 940, 0, 0, 0, "", 0, "lw=3", ""),
    "EWB_LINE_CODE": ("LINE", 30, 720, 940, 0, 0, 0, "", 0, "lw=3", ""),
    "EWB_LINE_PARTY": ("LINE", 30, 960, 940, 0, 0, 0, "", 0, "lw=2", ""),
    "EWB_LINE_SIDE": ("LINE", 150, 720, 0, 460, 0, 0, "", 0, "lw=2", ""),
    "EWB_STUB": ("RECT", 30, 1200, 940, 570, 0, 0, "", 0, "lw=4", ""),
    "EWB_LINE_STUB": ("LINE", 30, 1300, 660, 0, 0, 0, "", 0, "lw=2", ""),
    "EWB_LINE_SIGN": ("LINE", 30, 1660, 940, 0, 0, 0, "", 0, "lw=2", ""),
    # captions printed with the label; each text prints one em of the font printed before it to the right of its
    # box's left edge, so the captions are kept small and their boxes wide
    "EWB_TITLE": ("LABEL", 60, 60, 620, 75, 14, 1, "", 0, "黑体", "青隼快递  标准快递"),
    "EWB_HUB": ("LABEL", 40, 360, 185, 70, 11, 1, "", 0, "黑体", "集包地"),
    "EWB_RECV": ("LABEL", 40, 790, 105, 80, 14, 1, "", 0, "黑体", "收"),
    "EWB_SEND": ("LABEL", 40, 1020, 105, 80, 14, 1, "", 0, "黑体", "寄"),
    "EWB_STUB_TITLE": ("LABEL", 50, 1220, 400, 65, 12, 1, "", 0, "黑体", "客户联"),
    "EWB_GOODS": ("LABEL", 40, 1315, 170, 55, 9, 0, "", 0, "", "内件："),
    "EWB_COUNT": ("LABEL", 40, 1450, 170, 55, 9, 0, "", 0, "", "件数："),
    "EWB_WEIGHT": ("LABEL", 330, 1450, 150, 55, 9, 0, "", 0, "", "重量："),
    "EWB_REMARK": ("LABEL", 40, 1530, 170, 55, 9, 0, "", 0, "", "备注："),
    "EWB_SIGN": ("LABEL", 50, 1685, 600, 60, 10, 0, "", 0, "", "签收人：              时间："),
}

TYPES = [
    # id, description, picture, default, common, order, tick boxes, layout
    (1401, "通用标准快递单", "kdd_standard.jpg", "默认", "是", 30, "易碎,需回单", STANDARD),
    (1402, "通用经济快递单", "kdd_economy.jpg", "0", "是", 20, "易碎", ECONOMY),
    (1403, "通用代收货款快递单", "kdd_cod.jpg", "0", "是", 10, "代收货款,需回单", COD),
]


def text_width(text):
    """Pixels of a text in the picture's 11-pixel label font (the form's 12-pixel font for captions is close)."""
    return sum(11 if ord(c) > 127 else 6 for c in text)


def checkbox_width(caption):
    """A tick box on the form: the box, a gap and its caption in the 12-pixel panel font."""
    return 16 + 6 + sum(12 if ord(c) > 127 else 7 for c in caption) + 4


def screen_rects(layout, captions):
    """Entry widgets and printed labels of one bill type in picture pixels, as the form and the picture place them."""
    sx, sy = PIC_W / PAPER_W, PIC_H / PAPER_H
    widgets, labels = {}, {}
    for code, (x, y, w, h, *_rest) in layout.items():
        left, top = round(x * sx), round(y * sy)
        label = caption_of(code, captions)
        if code.startswith("DEFCHECK"):
            width, height = checkbox_width(label), 20
        else:
            width, height = max(20, round(w * sx)), max(20, round(h * sy))
        widgets[code] = (left, top, left + width, top + height)
        if len(label) == 1:
            labels[code] = (left + width + 4, top, left + width + 4 + text_width(label), top + 18)
        else:
            labels[code] = (left - 4 - text_width(label + "："), top, left - 4, top + 18)
    return widgets, labels


def caption_of(code, captions):
    """The printed label of an item: a tick box carries the caption of its box."""
    if code.startswith("DEFCHECK"):
        i = int(code[len("DEFCHECK"):])
        if i < len(captions):
            return captions[i]
    return LABELS[code]


def check_layouts():
    """Every printed label stays on the picture and clear of every entry widget; widgets do not overlap."""
    def meet(a, b):
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
    problems = []
    for t in TYPES:
        widgets, labels = screen_rects(t[7], t[6].split(","))
        middle = (PIC_W // 2 - 1, 40, PIC_W // 2 + 2, PIC_H * 47 // 100)  # the line between sender and receiver
        for code, label in labels.items():
            if label[0] < 6 or label[2] > PIC_W - 6:
                problems.append("%s: label of %s leaves the picture" % (t[1], code))
            if meet(label, middle) or meet(widgets[code], middle):
                problems.append("%s: %s crosses the middle line" % (t[1], code))
            spaced = (label[0] - 3, label[1], label[2] + 3, label[3])  # a few pixels between a label and a box
            problems += ["%s: label of %s lies under %s" % (t[1], code, other)
                         for other, widget in widgets.items() if meet(spaced, widget)]
        codes = sorted(widgets)
        problems += ["%s: %s overlaps %s" % (t[1], a, b)
                     for i, a in enumerate(codes) for b in codes[i + 1:] if meet(widgets[a], widgets[b])]
    if problems:
        raise SystemExit("\n".join(problems))


def ewaybill_rows(type_id, order):
    """The CKControl rows of the electronic waybill: its field items, then its symbols, frames, lines and captions."""
    sx, sy = EWAYBILL_PIC_W / EWAYBILL_W, EWAYBILL_PIC_H / EWAYBILL_H
    rows = []
    for code, (x, y, w, h, size, bold, brk, lh, fit, font) in sorted(EWAYBILL_FIELDS.items(),
                                                                      key=lambda kv: order[kv[0]]):
        rows.append((type_id, code, LABELS[code], "TEXT", x, y, w, h, lh, round(x * sx), round(y * sy),
                     max(20, round(w * sx)), max(20, round(h * sy)), 1, 1, font or "宋体", 0, size, 9 if brk else 0,
                     bold, 0, 0, 0, fit, brk, "", order[code]))
    for n, (code, (kind, x, y, w, h, size, bold, brk, lh, extra, text)) in enumerate(EWAYBILL_SHAPES.items()):
        field = code in LABELS
        caption = LABELS[code] if field else text or code
        font = extra if kind == "LABEL" else "宋体"
        fit = "" if kind == "LABEL" else extra
        screen = (round(x * sx), round(y * sy), max(20, round(w * sx)), max(20, round(h * sy))) if field else (0, 0, 0, 0)
        rows.append((type_id, code, caption, kind, x, y, w, h, lh) + screen +
                    (1 if field else 0, 1, font or "宋体", 0, size or 10, 0, bold, 0, 0, 0, fit, brk, text,
                     order.get(code, 600 + n)))
    return rows


def tsv(name, header, rows):
    with open(os.path.join(SEED, name), "w", encoding="utf-8", newline="\n") as f:
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(str(x) for x in r) + "\n")


def main():
    check_layouts()
    tsv("NameDict.tsv", ["CheckTypeName", "CtlName", "CtlLabel", "CtlData", "CtlType", "PrintItem", "Groups", "ShowOrd"],
        [("快递单",) + c[:3] + c[3:] for c in CATALOGUE])
    tsv("CKTypeTable.tsv",
        ["CheckTypeID", "TypeName", "TypeFirstName", "TypeDescribe", "ImgFile", "IniFile", "CheckBoxs", "IsDefault",
         "IsCommon", "IsSysCommon", "XMove", "YMove", "TWidth", "THeight", "PWidth", "PHeight", "HVPrint", "ShowOrd"],
        [(t[0], "快递单（%s）" % t[1], "快递单", t[1], t[2], "", t[6], t[3], t[4], 1, 0, 0, PIC_W, PIC_H, PAPER_W,
          PAPER_H, 0, t[5]) for t in TYPES] +
        [(1460, "快递单（电子面单100x180）", "快递单", "电子面单100x180", "ewaybill_100x180.jpg", "", "", "0", "否", 1,
          0, 0, EWAYBILL_PIC_W, EWAYBILL_PIC_H, EWAYBILL_W, EWAYBILL_H, 0, 0)])
    rows = []
    order = {c[0]: c[6] for c in CATALOGUE}
    for t in TYPES:
        widgets, _labels = screen_rects(t[7], t[6].split(","))
        for code, (x, y, w, h, size, bold, brk, lh, fit, font) in sorted(t[7].items(), key=lambda kv: order[kv[0]]):
            kind = "CHECKBOX" if code.startswith("DEFCHECK") else "TEXT"
            left, top, right, bottom = widgets[code]
            rows.append((t[0], code, caption_of(code, t[6].split(",")), kind, x, y, w, h, lh, left, top,
                         right - left, bottom - top, 1, 1, font or "宋体", 0, size, 9 if brk else 0, bold, 0, 0, 0,
                         fit, brk, "", order[code]))
    rows += ewaybill_rows(1460, order)
    tsv("CKControl.tsv",
        ["CheckTypeID", "CtlName", "CtlCName", "CtlType", "CtlX", "CtlY", "CtlW", "CtlH", "CtlLH", "SrcX", "SrcY",
         "SrcW", "SrcH", "NeedShow", "NeedPrint", "CtlFontName", "ctlFontColor", "CtlFontSize", "BreakFontSize",
         "Bold", "Italic", "UnderLine", "Align", "FitParam", "BreakNum", "InitValue", "ShowOrd"], rows)


if __name__ == "__main__":
    main()
