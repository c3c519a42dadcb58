-- Schema of the shipped database data/epdata.ini (SQLite).
-- Text columns compare without regard to letter case, as the program has always expected.
-- Widths in VARCHAR(n) are the limits the program keeps; plain TEXT columns have no set width.

CREATE TABLE CKTypeTable (
    CheckTypeID   INTEGER UNIQUE,
    TypeName      TEXT COLLATE NOCASE UNIQUE,
    TypeFirstName VARCHAR(32) COLLATE NOCASE,
    TypeDescribe  TEXT COLLATE NOCASE,
    ImgFile       TEXT COLLATE NOCASE,
    IniFile       VARCHAR(50) COLLATE NOCASE,
    CheckBoxs     TEXT COLLATE NOCASE,
    IsDefault     TEXT COLLATE NOCASE DEFAULT '0',
    IsCommon      VARCHAR(10) COLLATE NOCASE,
    IsSysCommon   INTEGER DEFAULT 1,
    XMove         INTEGER DEFAULT 0,
    YMove         INTEGER DEFAULT 0,
    TWidth        INTEGER DEFAULT 0,
    THeight       INTEGER DEFAULT 0,
    PWidth        INTEGER DEFAULT 0,
    PHeight       INTEGER DEFAULT 0,
    HVPrint       INTEGER DEFAULT 0,
    ShowOrd       INTEGER DEFAULT 0
);

CREATE TABLE CKControl (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    CheckTypeID   INTEGER,
    CtlName       VARCHAR(50) COLLATE NOCASE,
    CtlCName      TEXT COLLATE NOCASE,
    CtlType       VARCHAR(30) COLLATE NOCASE,
    CtlX          INTEGER DEFAULT 0,
    CtlY          INTEGER DEFAULT 0,
    CtlW          INTEGER DEFAULT 0,
    CtlH          INTEGER DEFAULT 0,
    CtlLH         INTEGER DEFAULT 0,
    SrcX          INTEGER DEFAULT 0,
    SrcY          INTEGER DEFAULT 0,
    SrcW          INTEGER DEFAULT 0,
    SrcH          INTEGER DEFAULT 0,
    NeedShow      INTEGER DEFAULT 1,
    NeedPrint     INTEGER DEFAULT 1,
    CtlFontName   TEXT COLLATE NOCASE,
    ctlFontColor  TEXT COLLATE NOCASE,
    CtlFontSize   INTEGER DEFAULT 10,
    BreakFontSize INTEGER DEFAULT 0,
    Bold          INTEGER DEFAULT 0,
    Italic        INTEGER DEFAULT 0,
    UnderLine     INTEGER DEFAULT 0,
    Align         INTEGER DEFAULT 0,
    FitParam      TEXT COLLATE NOCASE,
    BreakNum      TEXT COLLATE NOCASE,
    InitValue     VARCHAR(80) COLLATE NOCASE,
    ShowOrd       INTEGER DEFAULT 0
);
CREATE INDEX CKControl_type ON CKControl (CheckTypeID);

CREATE TABLE NameDict (
    Id            INTEGER PRIMARY KEY AUTOINCREMENT,
    CheckTypeName TEXT COLLATE NOCASE,
    CtlName       VARCHAR(50) COLLATE NOCASE,
    CtlLabel      TEXT COLLATE NOCASE,
    CtlData       VARCHAR(100) COLLATE NOCASE,
    CtlType       VARCHAR(20) COLLATE NOCASE,
    PrintItem     INTEGER DEFAULT 1,
    Groups        TEXT COLLATE NOCASE,
    ShowOrd       INTEGER DEFAULT 0
);

CREATE TABLE DMTable (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    DMName      TEXT COLLATE NOCASE,
    DMValue     TEXT COLLATE NOCASE,
    CheckTypeId INTEGER DEFAULT 0
);

CREATE TABLE DMTable2 (
    类型     TEXT COLLATE NOCASE,
    一级代码 TEXT COLLATE NOCASE,
    二级代码 TEXT COLLATE NOCASE,
    三级代码 VARCHAR(255) COLLATE NOCASE
);
CREATE INDEX DMTable2_kind ON DMTable2 (类型, 一级代码);

CREATE TABLE ckPersonalInfoTable (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    全称       TEXT COLLATE NOCASE,
    省         TEXT COLLATE NOCASE,
    市         TEXT COLLATE NOCASE,
    镇区       TEXT COLLATE NOCASE,
    地址       TEXT COLLATE NOCASE,
    电话       TEXT COLLATE NOCASE,
    手机       TEXT COLLATE NOCASE,
    国家       TEXT COLLATE NOCASE,
    联系人     TEXT COLLATE NOCASE,
    邮编       TEXT COLLATE NOCASE,
    助记码     TEXT COLLATE NOCASE,
    单位类型   TEXT COLLATE NOCASE,
    分组       TEXT COLLATE NOCASE,
    扩展信息   TEXT COLLATE NOCASE,
    客户编码   VARCHAR(24) COLLATE NOCASE,
    开户银行   TEXT COLLATE NOCASE,
    开户行账号 TEXT COLLATE NOCASE,
    开户行地址 TEXT COLLATE NOCASE,
    开户行行号 TEXT COLLATE NOCASE,
    识别号     TEXT COLLATE NOCASE,
    自定义1    TEXT COLLATE NOCASE,
    自定义2    TEXT COLLATE NOCASE,
    自定义3    TEXT COLLATE NOCASE
);

CREATE TABLE ReceiverList (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    全称       TEXT COLLATE NOCASE,
    省         TEXT COLLATE NOCASE,
    市         TEXT COLLATE NOCASE,
    镇区       TEXT COLLATE NOCASE,
    地址       TEXT COLLATE NOCASE,
    电话       TEXT COLLATE NOCASE,
    手机       TEXT COLLATE NOCASE,
    国家       TEXT COLLATE NOCASE,
    联系人     TEXT COLLATE NOCASE,
    邮编       VARCHAR(32) COLLATE NOCASE,
    内件说明   VARCHAR(240) COLLATE NOCASE,
    备注       VARCHAR(240) COLLATE NOCASE,
    件数       TEXT COLLATE NOCASE,
    重量       TEXT COLLATE NOCASE,
    费用       TEXT COLLATE NOCASE,
    目的站     TEXT COLLATE NOCASE,
    大头笔     VARCHAR(50) COLLATE NOCASE,
    批打分组   TEXT COLLATE NOCASE,
    快递单号   VARCHAR(24) COLLATE NOCASE,
    体积       VARCHAR(50) COLLATE NOCASE,
    手续费     VARCHAR(50) COLLATE NOCASE,
    保价金额   VARCHAR(50) COLLATE NOCASE,
    保价费     VARCHAR(50) COLLATE NOCASE,
    运费       VARCHAR(50) COLLATE NOCASE,
    加急费     VARCHAR(50) COLLATE NOCASE,
    包装费     VARCHAR(50) COLLATE NOCASE,
    送货费     VARCHAR(50) COLLATE NOCASE,
    其他费     VARCHAR(50) COLLATE NOCASE,
    金额大写1  VARCHAR(50) COLLATE NOCASE,
    自定义3    VARCHAR(50) COLLATE NOCASE,
    自定义4    VARCHAR(50) COLLATE NOCASE,
    自定义5    VARCHAR(50) COLLATE NOCASE,
    代收金额   VARCHAR(30) COLLATE NOCASE,
    打印时间   TEXT COLLATE NOCASE
);

CREATE TABLE dataKDDTable (
    流水号     INTEGER PRIMARY KEY AUTOINCREMENT,
    寄件单位   TEXT COLLATE NOCASE,
    寄件地址   TEXT COLLATE NOCASE,
    寄件国家   TEXT COLLATE NOCASE,
    始发站     TEXT COLLATE NOCASE,
    寄件省     TEXT COLLATE NOCASE,
    寄件市县   TEXT COLLATE NOCASE,
    寄件镇区   TEXT COLLATE NOCASE,
    寄件联系人 TEXT COLLATE NOCASE,
    寄件电话   TEXT COLLATE NOCASE,
    寄方手机   TEXT COLLATE NOCASE,
    寄方邮编   TEXT COLLATE NOCASE,
    寄件日期   DATETIME,
    寄件时间   TEXT COLLATE NOCASE,
    收件单位   TEXT COLLATE NOCASE,
    收件地址   TEXT COLLATE NOCASE,
    目的站     TEXT COLLATE NOCASE,
    收件国家   TEXT COLLATE NOCASE,
    收件省     TEXT COLLATE NOCASE,
    收件市县   TEXT COLLATE NOCASE,
    收件联系人 TEXT COLLATE NOCASE,
    收件电话   TEXT COLLATE NOCASE,
    收方手机   TEXT COLLATE NOCASE,
    收件镇区   TEXT COLLATE NOCASE,
    收方邮编   VARCHAR(32) COLLATE NOCASE,
    物品内容   VARCHAR(240) COLLATE NOCASE,
    备注       VARCHAR(240) COLLATE NOCASE,
    件数       TEXT COLLATE NOCASE,
    重量       TEXT COLLATE NOCASE,
    总费用     TEXT COLLATE NOCASE,
    票据标题   TEXT COLLATE NOCASE,
    快递帐号   TEXT COLLATE NOCASE,
    其他选项   TEXT COLLATE NOCASE,
    快递单号   VARCHAR(24) COLLATE NOCASE,
    加急费     VARCHAR(50) COLLATE NOCASE,
    手续费     VARCHAR(50) COLLATE NOCASE,
    包装费     VARCHAR(50) COLLATE NOCASE,
    运费       VARCHAR(50) COLLATE NOCASE,
    其他费     VARCHAR(50) COLLATE NOCASE,
    体积       VARCHAR(50) COLLATE NOCASE,
    送货费     VARCHAR(50) COLLATE NOCASE,
    金额大写1  VARCHAR(50) COLLATE NOCASE,
    保价金额   VARCHAR(50) COLLATE NOCASE,
    保价费     VARCHAR(50) COLLATE NOCASE,
    自定义1    VARCHAR(50) COLLATE NOCASE,
    自定义2    VARCHAR(50) COLLATE NOCASE,
    自定义3    VARCHAR(50) COLLATE NOCASE,
    自定义4    VARCHAR(50) COLLATE NOCASE,
    自定义5    VARCHAR(50) COLLATE NOCASE,
    代收金额   VARCHAR(30) COLLATE NOCASE,
    大头笔     VARCHAR(50) COLLATE NOCASE,
    对方已签收 TEXT COLLATE NOCASE
);
CREATE INDEX dataKDDTable_date ON dataKDDTable (寄件日期);
CREATE INDEX dataKDDTable_no ON dataKDDTable (快递单号);

CREATE TABLE UserTable (
    用户名       TEXT COLLATE NOCASE,
    密码         TEXT COLLATE NOCASE,
    最近登录时间 TEXT COLLATE NOCASE
);

CREATE TABLE configtable (
    cname  TEXT COLLATE NOCASE,
    cvalue TEXT COLLATE NOCASE
);

CREATE TABLE coins (
    币种 TEXT COLLATE NOCASE,
    缩写 TEXT COLLATE NOCASE,
    顺序 INTEGER DEFAULT 0
);

CREATE TABLE MatchColumn (
    Id         INTEGER PRIMARY KEY AUTOINCREMENT,
    MatchType  VARCHAR(50) COLLATE NOCASE,
    ItemName   VARCHAR(50) COLLATE NOCASE,
    SourceName VARCHAR(200) COLLATE NOCASE,
    ShowOrd    INTEGER DEFAULT 0
);

-- Batch print runs and the printed state of each row of a run.
CREATE TABLE BatchPrintRun (
    RunID     INTEGER PRIMARY KEY AUTOINCREMENT,
    StartedAt TEXT,
    Title     TEXT COLLATE NOCASE,
    RowCount  INTEGER DEFAULT 0
);

CREATE TABLE BatchPrintJournal (
    ID        INTEGER PRIMARY KEY AUTOINCREMENT,
    RunID     INTEGER NOT NULL,
    RunOrder  INTEGER NOT NULL,
    RowID     INTEGER NOT NULL,
    State     VARCHAR(10) NOT NULL DEFAULT 'pending',
    StateTime TEXT,
    Message   TEXT COLLATE NOCASE
);
CREATE INDEX BatchPrintJournal_run ON BatchPrintJournal (RunID, RunOrder);

-- Waybill number ranges: the numbers are prefix + serial (counting up from StartSerial, its width kept) + check
-- digit; Used numbers have been given out and are never given again.
CREATE TABLE WaybillNoRange (
    RangeID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Prefix      VARCHAR(6) COLLATE NOCASE,
    StartSerial VARCHAR(18),
    Total       INTEGER NOT NULL,
    CheckRule   VARCHAR(10),
    Used        INTEGER NOT NULL DEFAULT 0,
    CreatedAt   TEXT
);

-- Per-printer corrections (print queue name; offsets in 0.1 mm added after the scale), shared by all bill types.
CREATE TABLE PrinterOffset (
    PrinterName TEXT COLLATE NOCASE PRIMARY KEY,
    X           INTEGER NOT NULL DEFAULT 0,
    Y           INTEGER NOT NULL DEFAULT 0,
    ScaleX      REAL NOT NULL DEFAULT 1,
    ScaleY      REAL NOT NULL DEFAULT 1
);
