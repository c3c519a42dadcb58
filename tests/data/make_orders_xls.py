#!/usr/bin/python3
# Writes orders.xls, the small .xls workbook tst_sheetreader reads (Debian package python3-xlwt).
# Run once from this folder: /usr/bin/python3 make_orders_xls.py
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
day = xlwt.easyxf(num_format_str="yyyy-mm-dd")
stamp = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
s = book.add_sheet("收件人")
for c, t in enumerate(["姓名", "手机", "邮编", "重量", "下单日期", "备注", "付款时间"]):
    s.write(0, c, t)
s.write(1, 0, "张三")
s.write(1, 1, 13800138000)
s.write(1, 2, 310012)
s.write(1, 3, 12.5)
s.write(1, 4, datetime.date(2026, 12, 13), day)
s.write(1, 5, "易碎,轻放")
s.write(1, 6, datetime.datetime(2026, 12, 13, 8, 30, 0), stamp)
s.write(2, 0, "李四")
s.write(2, 3, -0.25)
s.write(2, 5, "")
s.write(3, 2, 1)
book.add_sheet("第二页").write(0, 0, "只有一格")
book.save("orders.xls")
