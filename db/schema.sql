-- Tarnwick main database: tables, indexes and the rows a new installation starts with.
--
-- Run by isql-fb (client character set UTF8) right after the build has created the
-- database in SQL dialect 1 with default character set KSC_5601, for example:
--   SET SQL DIALECT 1;
--   CREATE DATABASE '<path>' USER 'SYSDBA' PASSWORD 'masterkey'
--     PAGE_SIZE 8192 DEFAULT CHARACTER SET KSC_5601;
--   <this file>
-- This file therefore neither creates nor connects to a database.
--
-- Conventions of the data:
-- * Every row is keyed by OID, the creation time "yymmdd:hhnnss", a colon and six digits.
-- * Dates and times are text: "yyyy-mm-dd", "hh:nn", "yyyy-mm-dd hh:nn:ss", "mm-dd";
--   date ranges are text comparisons, so date columns are VARCHAR and indexed as text.
-- * Yes/no columns hold 'T' or 'F'; calendar marks hold '+' (solar) or '-' (lunar).
-- * Widths are the byte widths the program enforces on CP949 text. A KSC_5601
--   VARCHAR(n) holds n characters (up to 2n bytes), so every value the program
--   cuts to n bytes fits; the program, not the database, enforces the byte limit.
-- * Memos and rich-text documents are text blobs; money is DOUBLE PRECISION.
-- * Dialect 1: string literals in single quotes, identifiers unquoted.

SET SQL DIALECT 1;

-- ---------------------------------------------------------------------------
-- ADDR: the contact book, one row per contact. Column order is the order the
-- contact list's insert, update and refresh statements use.
-- ---------------------------------------------------------------------------
CREATE TABLE ADDR (
  OID        VARCHAR(40) NOT NULL,
  USERID     VARCHAR(40),
  OFFICEID   VARCHAR(40),
  USERLV     VARCHAR(20),
  SELEC      VARCHAR(4),              -- mark of the contact list
  EMAILSEL   VARCHAR(4),
  NAMECODE   VARCHAR(20),             -- customer (management) number
  NAME       VARCHAR(40),
  JUMINNO    VARCHAR(28),             -- resident registration number
  SEX        VARCHAR(4),              -- '+' male, '-' female
  BIRTHDAY   VARCHAR(20),             -- "yyyy-mm-dd" or "mm-dd"
  BIRTHCHK   VARCHAR(2),              -- calendar of BIRTHDAY
  MARRYCHK   VARCHAR(2),              -- 'T' married
  MARRYDAY   VARCHAR(20),
  MARRDCHK   VARCHAR(2),              -- calendar of MARRYDAY
  CONCERN1   VARCHAR(40),             -- relation, level 1
  CONCERN2   VARCHAR(80),             -- relation, level 2
  JONCHING   VARCHAR(12),             -- honorific on mail labels
  HPHONE     VARCHAR(26),
  ADD11      VARCHAR(120),
  ADD12      VARCHAR(120),
  ZIP1       VARCHAR(14),
  TEL1       VARCHAR(28),
  OFFICE     VARCHAR(52),
  BRANCH     VARCHAR(40),
  DUTY       VARCHAR(40),
  SEEKSTR    VARCHAR(120),
  UPMOO      VARCHAR(160),
  ADD21      VARCHAR(120),
  ADD22      VARCHAR(120),
  ZIP2       VARCHAR(14),
  TEL2       VARCHAR(28),
  TEL301     VARCHAR(8),              -- extension
  TEL3       VARCHAR(28),
  FAX2       VARCHAR(28),
  PRN_ADR    VARCHAR(14),             -- 'No', home or company address on labels
  EMAIL      VARCHAR(80),
  HPAGE      VARCHAR(120),
  PICTURE    VARCHAR(50),             -- photo file name without extension
  EDATE      VARCHAR(20),
  WDATE      VARCHAR(20),
  EXTSTR1    VARCHAR(120),            -- user-defined text fields
  EXTSTR2    VARCHAR(120),
  EXTSTR3    VARCHAR(120),
  EXTSTR4    VARCHAR(120),
  EXTSTR5    VARCHAR(120),
  EXT1       VARCHAR(40),             -- user-defined dates
  EXT2       VARCHAR(40),
  EXT1M      INTEGER,                 -- spare amounts
  EXT2M      INTEGER,
  CUSTOID    VARCHAR(40),             -- carried unchanged, never set
  CUSTREG    VARCHAR(20),             -- carried unchanged, never set
  PICPATH    VARCHAR(120),            -- folder of the contact's own files
  CASHPOINT  DOUBLE PRECISION,        -- carried unchanged, never set
  DDNAME     VARCHAR(40),             -- person in charge
  CONCERNS   BLOB SUB_TYPE TEXT,      -- groups, one per line
  MEMO       BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_ADDR PRIMARY KEY (OID)
);

-- Caller look-up and duplicate checks compare the phone columns, name, company,
-- management number, registration number and e-mail for equality or prefix; the
-- list sorts by any column (NAME by default) and filters by person in charge,
-- relations and dates; the schedule and the day view read anniversaries by date.
CREATE INDEX IX_ADDR_HPHONE   ON ADDR (HPHONE);
CREATE INDEX IX_ADDR_TEL1     ON ADDR (TEL1);
CREATE INDEX IX_ADDR_TEL2     ON ADDR (TEL2);
CREATE INDEX IX_ADDR_TEL3     ON ADDR (TEL3);
CREATE INDEX IX_ADDR_FAX2     ON ADDR (FAX2);
CREATE INDEX IX_ADDR_NAME     ON ADDR (NAME);
CREATE INDEX IX_ADDR_OFFICE   ON ADDR (OFFICE);
CREATE INDEX IX_ADDR_NAMECODE ON ADDR (NAMECODE);
CREATE INDEX IX_ADDR_JUMINNO  ON ADDR (JUMINNO);
CREATE INDEX IX_ADDR_EMAIL    ON ADDR (EMAIL);
CREATE INDEX IX_ADDR_DDNAME   ON ADDR (DDNAME);
CREATE INDEX IX_ADDR_CONCERN1 ON ADDR (CONCERN1);
CREATE INDEX IX_ADDR_CONCERN2 ON ADDR (CONCERN2);
CREATE INDEX IX_ADDR_SELEC    ON ADDR (SELEC);
CREATE INDEX IX_ADDR_WDATE    ON ADDR (WDATE);
CREATE INDEX IX_ADDR_EDATE    ON ADDR (EDATE);
CREATE INDEX IX_ADDR_BIRTHDAY ON ADDR (BIRTHDAY);
CREATE INDEX IX_ADDR_MARRYDAY ON ADDR (MARRYDAY);
CREATE INDEX IX_ADDR_EXT1     ON ADDR (EXT1);
CREATE INDEX IX_ADDR_EXT2     ON ADDR (EXT2);

-- The contact list reads a page at a time in its order followed by the row's key (the
-- key going the same way as the column), so every column the list sorts by has an index
-- each way: the first page is read down one, the last page and the pages near the end
-- down the other, and no order makes the server sort the whole table. The order by key
-- alone has its index too.
CREATE INDEX IX_ADDR_NAME_PAGE ON ADDR (NAME, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_NAME_PAGE_DESC ON ADDR (NAME, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_KEY_PAGE ON ADDR (OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_SELEC_PAGE ON ADDR (SELEC, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_SELEC_PAGE_DESC ON ADDR (SELEC, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_CONCERN1_PAGE ON ADDR (CONCERN1, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_CONCERN1_PAGE_DESC ON ADDR (CONCERN1, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_CONCERN2_PAGE ON ADDR (CONCERN2, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_CONCERN2_PAGE_DESC ON ADDR (CONCERN2, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_HPHONE_PAGE ON ADDR (HPHONE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_HPHONE_PAGE_DESC ON ADDR (HPHONE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_TEL1_PAGE ON ADDR (TEL1, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_TEL1_PAGE_DESC ON ADDR (TEL1, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_OFFICE_PAGE ON ADDR (OFFICE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_OFFICE_PAGE_DESC ON ADDR (OFFICE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_TEL2_PAGE ON ADDR (TEL2, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_TEL2_PAGE_DESC ON ADDR (TEL2, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_TEL3_PAGE ON ADDR (TEL3, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_TEL3_PAGE_DESC ON ADDR (TEL3, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_TEL301_PAGE ON ADDR (TEL301, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_TEL301_PAGE_DESC ON ADDR (TEL301, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_NAMECODE_PAGE ON ADDR (NAMECODE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_NAMECODE_PAGE_DESC ON ADDR (NAMECODE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_JUMINNO_PAGE ON ADDR (JUMINNO, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_JUMINNO_PAGE_DESC ON ADDR (JUMINNO, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_BIRTHDAY_PAGE ON ADDR (BIRTHDAY, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_BIRTHDAY_PAGE_DESC ON ADDR (BIRTHDAY, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_BIRTHCHK_PAGE ON ADDR (BIRTHCHK, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_BIRTHCHK_PAGE_DESC ON ADDR (BIRTHCHK, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_MARRYDAY_PAGE ON ADDR (MARRYDAY, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_MARRYDAY_PAGE_DESC ON ADDR (MARRYDAY, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_MARRDCHK_PAGE ON ADDR (MARRDCHK, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_MARRDCHK_PAGE_DESC ON ADDR (MARRDCHK, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_ZIP1_PAGE ON ADDR (ZIP1, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_ZIP1_PAGE_DESC ON ADDR (ZIP1, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_ADD11_PAGE ON ADDR (ADD11, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_ADD11_PAGE_DESC ON ADDR (ADD11, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_ADD12_PAGE ON ADDR (ADD12, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_ADD12_PAGE_DESC ON ADDR (ADD12, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_BRANCH_PAGE ON ADDR (BRANCH, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_BRANCH_PAGE_DESC ON ADDR (BRANCH, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_DUTY_PAGE ON ADDR (DUTY, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_DUTY_PAGE_DESC ON ADDR (DUTY, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_UPMOO_PAGE ON ADDR (UPMOO, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_UPMOO_PAGE_DESC ON ADDR (UPMOO, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_ZIP2_PAGE ON ADDR (ZIP2, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_ZIP2_PAGE_DESC ON ADDR (ZIP2, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_ADD21_PAGE ON ADDR (ADD21, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_ADD21_PAGE_DESC ON ADDR (ADD21, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_ADD22_PAGE ON ADDR (ADD22, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_ADD22_PAGE_DESC ON ADDR (ADD22, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_FAX2_PAGE ON ADDR (FAX2, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_FAX2_PAGE_DESC ON ADDR (FAX2, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_PRN_ADR_PAGE ON ADDR (PRN_ADR, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_PRN_ADR_PAGE_DESC ON ADDR (PRN_ADR, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_JONCHING_PAGE ON ADDR (JONCHING, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_JONCHING_PAGE_DESC ON ADDR (JONCHING, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EMAIL_PAGE ON ADDR (EMAIL, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EMAIL_PAGE_DESC ON ADDR (EMAIL, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_HPAGE_PAGE ON ADDR (HPAGE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_HPAGE_PAGE_DESC ON ADDR (HPAGE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_PICTURE_PAGE ON ADDR (PICTURE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_PICTURE_PAGE_DESC ON ADDR (PICTURE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EDATE_PAGE ON ADDR (EDATE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EDATE_PAGE_DESC ON ADDR (EDATE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_WDATE_PAGE ON ADDR (WDATE, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_WDATE_PAGE_DESC ON ADDR (WDATE, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXT1_PAGE ON ADDR (EXT1, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXT1_PAGE_DESC ON ADDR (EXT1, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXT2_PAGE ON ADDR (EXT2, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXT2_PAGE_DESC ON ADDR (EXT2, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_SEX_PAGE ON ADDR (SEX, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_SEX_PAGE_DESC ON ADDR (SEX, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_SEEKSTR_PAGE ON ADDR (SEEKSTR, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_SEEKSTR_PAGE_DESC ON ADDR (SEEKSTR, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXTSTR1_PAGE ON ADDR (EXTSTR1, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXTSTR1_PAGE_DESC ON ADDR (EXTSTR1, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXTSTR2_PAGE ON ADDR (EXTSTR2, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXTSTR2_PAGE_DESC ON ADDR (EXTSTR2, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXTSTR3_PAGE ON ADDR (EXTSTR3, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXTSTR3_PAGE_DESC ON ADDR (EXTSTR3, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXTSTR4_PAGE ON ADDR (EXTSTR4, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXTSTR4_PAGE_DESC ON ADDR (EXTSTR4, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_EXTSTR5_PAGE ON ADDR (EXTSTR5, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_EXTSTR5_PAGE_DESC ON ADDR (EXTSTR5, OID, USERID, OFFICEID);
CREATE INDEX IX_ADDR_DDNAME_PAGE ON ADDR (DDNAME, OID, USERID, OFFICEID);
CREATE DESCENDING INDEX IX_ADDR_DDNAME_PAGE_DESC ON ADDR (DDNAME, OID, USERID, OFFICEID);

-- The index tabs compare names in the order of their characters (UTF8), not of their
-- stored bytes; this index serves that range (the expression is the tabs' own).
CREATE INDEX IX_ADDR_NAME_UNICODE ON ADDR COMPUTED BY (CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8));

-- The schedule's month reads the contacts whose birthday or wedding day falls in a
-- month of the solar or the lunar calendar: the date ends in "mm-dd" and its mark says
-- which calendar. The key is the mark and the date's last five characters, e.g.
-- '+01-15' or '-12-03' (NULL without a '+' or '-' mark), so a month's days are ranges of
-- keys. The month statement compares this very expression (src/office/Undailymonth.cpp);
-- RIGHT never fails on short or odd texts.
CREATE INDEX IX_ADDR_BIRTH_MONTHDAY ON ADDR COMPUTED BY
  (CASE BIRTHCHK WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(BIRTHDAY, 5));
CREATE INDEX IX_ADDR_MARRY_MONTHDAY ON ADDR COMPUTED BY
  (CASE MARRDCHK WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(MARRYDAY, 5));

-- ---------------------------------------------------------------------------
-- ADDRSEEK: search keys of the contacts, kept by the database itself (triggers
-- below), so rows written by imports or other programs are found too. A "contains"
-- search cannot use an ordinary index; a text contains X exactly when X begins one
-- of its suffixes, so every suffix (its first 16 characters) is a key:
--   KIND 'N': suffixes of UPPER(NAME) and of UPPER(OFFICE);
--   KIND 'T': suffixes of the digits of HPHONE, TEL1, TEL2, TEL3 and FAX2, each
--             number on its own.
-- The contact list finds its candidates by "SEEKKEY STARTING WITH" and still
-- applies its own condition to them, so the keys only ever narrow the scan.
-- ---------------------------------------------------------------------------
CREATE TABLE ADDRSEEK (
  ADDROID  VARCHAR(40) NOT NULL,
  KIND     CHAR(1) NOT NULL,
  SEEKKEY  VARCHAR(16) NOT NULL
);
CREATE INDEX IX_ADDRSEEK_KEY     ON ADDRSEEK (KIND, SEEKKEY);
CREATE INDEX IX_ADDRSEEK_ADDROID ON ADDRSEEK (ADDROID);

SET TERM ^ ;

CREATE PROCEDURE ADDRSEEK_SUFFIXES (AOID VARCHAR(40), AKIND CHAR(1), ATEXT VARCHAR(160))
AS
DECLARE I INTEGER;
DECLARE N INTEGER;
BEGIN
  N = CHAR_LENGTH(COALESCE(ATEXT, ''));
  I = 1;
  WHILE (I <= N) DO
  BEGIN
    INSERT INTO ADDRSEEK (ADDROID, KIND, SEEKKEY) VALUES (:AOID, :AKIND, SUBSTRING(:ATEXT FROM :I FOR 16));
    I = I + 1;
  END
END^

-- The digits of a number as dialled at home: the international form of Korea ("+82 10-...",
-- "0082 2 ...", "+82 (0)2 ...") gives the domestic 0, as the program's GetPhoneDigits does.
CREATE PROCEDURE ADDRSEEK_DIGITS (ATEXT VARCHAR(28)) RETURNS (DIGITS VARCHAR(28))
AS
DECLARE I INTEGER;
DECLARE N INTEGER;
DECLARE C VARCHAR(1);
DECLARE PLUS SMALLINT;
DECLARE NAT VARCHAR(28);
BEGIN
  DIGITS = '';
  PLUS = 0;
  NAT = '';
  N = CHAR_LENGTH(COALESCE(ATEXT, ''));
  I = 1;
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(ATEXT FROM I FOR 1);
    IF (C >= '0' AND C <= '9') THEN DIGITS = DIGITS || C;
    ELSE IF (C = '+' AND DIGITS = '') THEN PLUS = 1;
    I = I + 1;
  END
  IF (PLUS = 1 AND DIGITS STARTING WITH '82') THEN NAT = SUBSTRING(DIGITS FROM 3);
  ELSE IF (DIGITS STARTING WITH '0082') THEN NAT = SUBSTRING(DIGITS FROM 5);
  IF (NAT <> '') THEN
    DIGITS = CASE WHEN NAT STARTING WITH '0' THEN NAT ELSE '0' || NAT END;
  SUSPEND;
END^

-- The search keys of one contact, added beside whatever keys the table holds.
CREATE PROCEDURE ADDRSEEK_ADD (AOID VARCHAR(40), ANAME VARCHAR(40), AOFFICE VARCHAR(52),
  P1 VARCHAR(28), P2 VARCHAR(28), P3 VARCHAR(28), P4 VARCHAR(28), P5 VARCHAR(28))
AS
DECLARE D VARCHAR(28);
BEGIN
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:ANAME);
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'N', UPPER(:AOFFICE);
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P1) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P2) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P3) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P4) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
  SELECT DIGITS FROM ADDRSEEK_DIGITS(:P5) INTO :D;
  EXECUTE PROCEDURE ADDRSEEK_SUFFIXES :AOID, 'T', :D;
END^

CREATE PROCEDURE ADDRSEEK_FILL (AOID VARCHAR(40), ANAME VARCHAR(40), AOFFICE VARCHAR(52),
  P1 VARCHAR(28), P2 VARCHAR(28), P3 VARCHAR(28), P4 VARCHAR(28), P5 VARCHAR(28))
AS
BEGIN
  DELETE FROM ADDRSEEK WHERE ADDROID = :AOID;
  EXECUTE PROCEDURE ADDRSEEK_ADD :AOID, :ANAME, :AOFFICE, :P1, :P2, :P3, :P4, :P5;
END^

CREATE TRIGGER ADDR_SEEK_IU FOR ADDR AFTER INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (UPDATING AND OLD.OID IS DISTINCT FROM NEW.OID) THEN
    DELETE FROM ADDRSEEK WHERE ADDROID = OLD.OID;
  IF (INSERTING OR OLD.OID IS DISTINCT FROM NEW.OID OR OLD.NAME IS DISTINCT FROM NEW.NAME
      OR OLD.OFFICE IS DISTINCT FROM NEW.OFFICE OR OLD.HPHONE IS DISTINCT FROM NEW.HPHONE
      OR OLD.TEL1 IS DISTINCT FROM NEW.TEL1 OR OLD.TEL2 IS DISTINCT FROM NEW.TEL2
      OR OLD.TEL3 IS DISTINCT FROM NEW.TEL3 OR OLD.FAX2 IS DISTINCT FROM NEW.FAX2) THEN
    EXECUTE PROCEDURE ADDRSEEK_FILL NEW.OID, NEW.NAME, NEW.OFFICE, NEW.HPHONE, NEW.TEL1, NEW.TEL2, NEW.TEL3, NEW.FAX2;
END^

CREATE TRIGGER ADDR_SEEK_D FOR ADDR AFTER DELETE POSITION 0
AS
BEGIN
  DELETE FROM ADDRSEEK WHERE ADDROID = OLD.OID;
END^

-- The keys of contacts that were in the table before these objects: the upgrade clears the
-- table and calls this for the next ACOUNT contacts in key order, from AFROM on (AFROM
-- itself only when AFROMDONE is not 'T'), until DONE is 0, so it can say how far it is.
-- It writes the keys without removing older ones: the table has no index while it fills
-- (its indexes are made once it is full, many times faster than row by row).
CREATE PROCEDURE ADDRSEEK_FILL_NEXT (AFROM VARCHAR(40), AFROMDONE CHAR(1), ACOUNT INTEGER)
  RETURNS (LASTOID VARCHAR(40), DONE INTEGER)
AS
DECLARE AOID VARCHAR(40); DECLARE ANAME VARCHAR(40); DECLARE AOFFICE VARCHAR(52);
DECLARE P1 VARCHAR(28); DECLARE P2 VARCHAR(28); DECLARE P3 VARCHAR(28); DECLARE P4 VARCHAR(28);
DECLARE P5 VARCHAR(28);
BEGIN
  DONE = 0;
  LASTOID = AFROM;
  FOR SELECT FIRST (:ACOUNT + 1) OID, NAME, OFFICE, HPHONE, TEL1, TEL2, TEL3, FAX2 FROM ADDR
      WHERE OID >= :AFROM ORDER BY OID
      INTO :AOID, :ANAME, :AOFFICE, :P1, :P2, :P3, :P4, :P5 DO
  BEGIN
    IF (DONE < ACOUNT AND NOT (AFROMDONE = 'T' AND AOID = AFROM)) THEN
    BEGIN
      EXECUTE PROCEDURE ADDRSEEK_ADD :AOID, :ANAME, :AOFFICE, :P1, :P2, :P3, :P4, :P5;
      DONE = DONE + 1;
      LASTOID = AOID;
    END
  END
  SUSPEND;
END^

SET TERM ; ^

-- ---------------------------------------------------------------------------
-- CTI: the call and consultation log. Empty texts are stored as '' (not NULL):
-- the link of earlier calls to a new contact looks for ADDROID = ''.
-- ---------------------------------------------------------------------------
CREATE TABLE CTI (
  OID            VARCHAR(40) NOT NULL,
  USERID         VARCHAR(40),
  OFFICEID       VARCHAR(40),
  SUBAL          VARCHAR(16),         -- direction or kind of row
  NAME           VARCHAR(40),
  GUBUN          VARCHAR(80),         -- result of the call, or the row kind
  OFFICE         VARCHAR(52),
  BRANCH         VARCHAR(40),
  CONCERN1       VARCHAR(20),
  CONCERN2       VARCHAR(40),
  DOC            VARCHAR(240),        -- consultation text
  TELNO          VARCHAR(36),         -- the other party's number
  JUMINNO        VARCHAR(28),
  ADDROID        VARCHAR(40),         -- contact the call belongs to, '' for none
  CIDOID         VARCHAR(40),         -- call row a recording row belongs to
  CSTIME         VARCHAR(38),         -- call start "yyyy-mm-dd hh:nn:ss"
  CETIME         VARCHAR(38),         -- call end
  RSTIME         VARCHAR(38),         -- recording start
  RETIME         VARCHAR(38),         -- recording end
  CTIMES         DOUBLE PRECISION DEFAULT 0,   -- call seconds
  RTIMES         DOUBLE PRECISION DEFAULT 0,   -- recording seconds
  RFSIZE         DOUBLE PRECISION DEFAULT 0,   -- recording size
  CHANNEL        VARCHAR(40),         -- carried, never set
  DDNAME         VARCHAR(40),
  DDID           VARCHAR(40),         -- carried, never set
  CALLER         VARCHAR(36),
  CALLEE         VARCHAR(36),
  CALLERSID      VARCHAR(70),         -- link call ids hold up to 70 bytes
  CALLEESID      VARCHAR(70),
  CALLERCHANNEL  VARCHAR(40),
  CALLEECHANNEL  VARCHAR(40),
  RECFILE        VARCHAR(100),
  MEMO1          BLOB SUB_TYPE TEXT,
  MEMO2          BLOB SUB_TYPE TEXT,
  TRUNKNUM       VARCHAR(36),
  USERNAME       VARCHAR(80),         -- carried, never set
  STATE          VARCHAR(20),         -- progress state from the call-state pick list
  SOSOCK         VARCHAR(40),         -- carried, never set
  CONSTRAINT PK_CTI PRIMARY KEY (OID)
);

-- The log and the statistics select by CSTIME ranges and order by CSTIME; the
-- device links mark rows by their call ids; the contact's call tab and the link
-- of earlier calls go by ADDROID and TELNO.
CREATE INDEX IX_CTI_CSTIME    ON CTI (CSTIME);
CREATE INDEX IX_CTI_TELNO     ON CTI (TELNO);
CREATE INDEX IX_CTI_ADDROID   ON CTI (ADDROID);
CREATE INDEX IX_CTI_CIDOID    ON CTI (CIDOID);
CREATE INDEX IX_CTI_CALLERSID ON CTI (CALLERSID);
CREATE INDEX IX_CTI_CALLEESID ON CTI (CALLEESID);
CREATE INDEX IX_CTI_NAME      ON CTI (NAME);
CREATE INDEX IX_CTI_DDNAME    ON CTI (DDNAME);
CREATE INDEX IX_CTI_USERID    ON CTI (USERID);
-- The call log lists a period in the order CSTIME, RSTIME and the key, and reads its
-- pages along these indexes instead of sorting the period: the newest page, which it
-- opens on, and the pages above it from the end, the others from the start.
CREATE INDEX IX_CTI_LOG_PAGE  ON CTI (CSTIME, RSTIME, OID);
CREATE DESCENDING INDEX IX_CTI_LOG_PAGE_DESC ON CTI (CSTIME, RSTIME, OID);

-- ---------------------------------------------------------------------------
-- USERINFO: the users of the installation, their login and rights.
-- ---------------------------------------------------------------------------
CREATE TABLE USERINFO (
  OID         VARCHAR(40) NOT NULL,
  USERID      VARCHAR(40),
  USERPWD     VARCHAR(160),           -- wide enough for a salted password hash
  OFFICEID    VARCHAR(40),
  USERLV      VARCHAR(20),
  NAME        VARCHAR(40),
  JUMINNO     VARCHAR(28),
  SEX         VARCHAR(4),
  HPHONE      VARCHAR(26),
  ADD11       VARCHAR(120),
  ADD12       VARCHAR(120),
  ZIP1        VARCHAR(14),
  TEL1        VARCHAR(28),
  BRANCH      VARCHAR(40),
  DUTY        VARCHAR(40),            -- administrator: 'T' / 'F'
  EMAIL       VARCHAR(80),
  PICTURE     VARCHAR(50),
  READOK      VARCHAR(2),
  WRITEOK     VARCHAR(2),
  DELETEOK    VARCHAR(2),
  EDATE       VARCHAR(20),
  WDATE       VARCHAR(20),
  MEMO        BLOB SUB_TYPE TEXT,
  SHARE       VARCHAR(50),            -- rights string of '0'/'1' by position
  MYDATA      VARCHAR(2) DEFAULT '0',
  ISUSE       VARCHAR(2) DEFAULT '1',
  KPHONE      VARCHAR(20),            -- the user's extension
  ISCTIADMIN  VARCHAR(2),
  ISCID       VARCHAR(2),
  ISREC       VARCHAR(2),
  ISRECREAD   VARCHAR(2),
  ISRECDEL    VARCHAR(2),
  CONSTRAINT PK_USERINFO PRIMARY KEY (OID)
);

-- Not unique: the user editor does not refuse a second row with the same id,
-- and the login takes the first matching row.
CREATE INDEX IX_USERINFO_USERID ON USERINFO (USERID);
CREATE INDEX IX_USERINFO_NAME   ON USERINFO (NAME);

-- A stored login ("ID 저장"): the settings file keeps only a random token; its SHA-256 is
-- kept here against the user and the PC. A new password or a removed user takes the
-- user's rows away. The daily hand-over to the companion program keeps its one-time
-- login here as well, under the PC's name with "handover:" before it (so it never passes
-- for a stored login); it goes with its first use and is good for 30 minutes from CREATED.
CREATE TABLE LOGINTOKEN (
  TOKENHASH  VARCHAR(64) NOT NULL,   -- hex SHA-256 of the token
  USEROID    VARCHAR(40) NOT NULL,   -- USERINFO.OID
  PCNAME     VARCHAR(60),
  CREATED    TIMESTAMP,
  CONSTRAINT PK_LOGINTOKEN PRIMARY KEY (TOKENHASH)
);

-- ---------------------------------------------------------------------------
-- ADDRINFO: one row per contact column whose caption the user may define
-- (ISTITLE 'T', at most 15 such rows are loaded) or that the bulk change offers.
-- ---------------------------------------------------------------------------
CREATE TABLE ADDRINFO (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  FNAME     VARCHAR(20),              -- ADDR column name
  FDOC      VARCHAR(80),              -- standing description, the sort key
  FSIZE     INTEGER,                  -- the column's width
  FTYPE     VARCHAR(20),
  FTITLE    VARCHAR(80),              -- the user's caption
  ISTITLE   VARCHAR(2) DEFAULT 'F',
  CONSTRAINT PK_ADDRINFO PRIMARY KEY (OID)
);

CREATE INDEX IX_ADDRINFO_FNAME ON ADDRINFO (FNAME);
CREATE INDEX IX_ADDRINFO_FDOC  ON ADDRINFO (FDOC);

-- ---------------------------------------------------------------------------
-- USERFLD: values offered for the user-defined text fields EXTSTR1..EXTSTR5
-- (SORTNO 'USERFLD0'..'USERFLD4').
-- ---------------------------------------------------------------------------
CREATE TABLE USERFLD (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  SORTNO    VARCHAR(20),              -- holds 'USERFLD%d'
  TITLE     VARCHAR(80),              -- never written
  DOC       VARCHAR(120),             -- the EXTSTR width
  CONSTRAINT PK_USERFLD PRIMARY KEY (OID)
);

CREATE INDEX IX_USERFLD_SORTNO ON USERFLD (SORTNO);

-- ---------------------------------------------------------------------------
-- CONCERN1, CONCERN2: relation categories, level 1 and level 2. An empty text
-- is stored as NULL here; level-2 rows carry a copy of their level-1 text.
-- ---------------------------------------------------------------------------
CREATE TABLE CONCERN1 (
  OID       VARCHAR(20) NOT NULL,
  USERID    VARCHAR(20),
  OFFICEID  VARCHAR(20),
  CONCERN1  VARCHAR(20),
  CONSTRAINT PK_CONCERN1 PRIMARY KEY (OID)
);

CREATE INDEX IX_CONCERN1_CONCERN1 ON CONCERN1 (CONCERN1);

CREATE TABLE CONCERN2 (
  OID       VARCHAR(20) NOT NULL,
  USERID    VARCHAR(20),
  OFFICEID  VARCHAR(20),
  CONCERN1  VARCHAR(20),
  CONCERN2  VARCHAR(40),
  CONSTRAINT PK_CONCERN2 PRIMARY KEY (OID)
);

CREATE INDEX IX_CONCERN2_CONCERN1 ON CONCERN2 (CONCERN1);
CREATE INDEX IX_CONCERN2_CONCERN2 ON CONCERN2 (CONCERN2);

-- ---------------------------------------------------------------------------
-- ITEMS: the pick lists, told apart by ITEMOID (1..13), ordered by SORTNO.
-- ---------------------------------------------------------------------------
CREATE TABLE ITEMS (
  OID       VARCHAR(40) NOT NULL,
  OFFICEID  VARCHAR(40),
  USERID    VARCHAR(40),
  ITEMOID   INTEGER,
  DOC       VARCHAR(40),              -- the longest list entry
  SORTNO    INTEGER,
  CONSTRAINT PK_ITEMS PRIMARY KEY (OID)
);

CREATE INDEX IX_ITEMS_ITEMOID ON ITEMS (ITEMOID, SORTNO);

-- ---------------------------------------------------------------------------
-- JONCHING: honorifics printed after a name on mail labels.
-- ---------------------------------------------------------------------------
CREATE TABLE JONCHING (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  ITEM      VARCHAR(6),
  CONSTRAINT PK_JONCHING PRIMARY KEY (OID)
);

CREATE INDEX IX_JONCHING_ITEM ON JONCHING (ITEM);

-- ---------------------------------------------------------------------------
-- CASH: the cash book, one row per income or expense entry. Text widths are the
-- larger of the widths the cash book and the contact editor's cash tab declare.
-- WDATE and EDATE are the registration and change dates the broken-record
-- clean-up deletes by; the cash book's own statements do not write them.
-- ---------------------------------------------------------------------------
CREATE TABLE CASH (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  ADDROID   VARCHAR(40),              -- linked contact, empty for none
  INOUTDAY  VARCHAR(20),              -- entry date "yyyy-mm-dd"
  INOUT     VARCHAR(16),              -- income or expense
  CASH      VARCHAR(16),              -- pay mode
  CASHDAY   VARCHAR(20),              -- settlement due date
  CASHITEM  VARCHAR(120),             -- account item
  DOC       VARCHAR(160),
  NAME      VARCHAR(40),
  OFFICE    VARCHAR(52),
  INMONEY   DOUBLE PRECISION DEFAULT 0,
  OUTMONEY  DOUBLE PRECISION DEFAULT 0,
  BALANCE   DOUBLE PRECISION DEFAULT 0,
  INOUTMOD  VARCHAR(20),
  PRICE     DOUBLE PRECISION,
  EA        INTEGER,
  ITEMUNIT  VARCHAR(20),
  TOTMONEY  DOUBLE PRECISION DEFAULT 0,
  WDATE     VARCHAR(20),              -- as in the other tables
  EDATE     VARCHAR(20),              -- as in the other tables
  CONSTRAINT PK_CASH PRIMARY KEY (OID)
);

CREATE INDEX IX_CASH_INOUTDAY ON CASH (INOUTDAY);
CREATE INDEX IX_CASH_ADDROID  ON CASH (ADDROID);
CREATE INDEX IX_CASH_CASHITEM ON CASH (CASHITEM);
CREATE INDEX IX_CASH_WDATE    ON CASH (WDATE);
CREATE INDEX IX_CASH_EDATE    ON CASH (EDATE);

-- ---------------------------------------------------------------------------
-- CASHITEM: account items of the cash book, per income or expense.
-- ---------------------------------------------------------------------------
CREATE TABLE CASHITEM (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  INOUT     VARCHAR(16),
  CASHITEM  VARCHAR(120),
  ITEMUNIT  VARCHAR(20),
  PRICE     DOUBLE PRECISION DEFAULT 0,
  CONSTRAINT PK_CASHITEM PRIMARY KEY (OID)
);

CREATE INDEX IX_CASHITEM_INOUT    ON CASHITEM (INOUT);
CREATE INDEX IX_CASHITEM_CASHITEM ON CASHITEM (CASHITEM);

-- ---------------------------------------------------------------------------
-- DAILY: appointments of the schedule. SOID "yyyymmdd_hh:nn" is the range key.
-- ---------------------------------------------------------------------------
CREATE TABLE DAILY (
  OID       VARCHAR(20) NOT NULL,
  USERID    VARCHAR(20),
  OFFICEID  VARCHAR(20),
  SOID      VARCHAR(14),
  SDATE     VARCHAR(10),
  STIME     VARCHAR(5),
  TITLE     VARCHAR(60),
  MEMO      BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_DAILY PRIMARY KEY (OID)
);

CREATE INDEX IX_DAILY_SOID  ON DAILY (SOID);
CREATE INDEX IX_DAILY_SDATE ON DAILY (SDATE);

-- ---------------------------------------------------------------------------
-- DAILYMM: one rich-text (RTF) day memo per date, shared by all users.
-- ---------------------------------------------------------------------------
CREATE TABLE DAILYMM (
  OID       VARCHAR(20) NOT NULL,
  USERID    VARCHAR(20),
  OFFICEID  VARCHAR(20),
  SDATE     VARCHAR(10),
  MEMO      BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_DAILYMM PRIMARY KEY (OID)
);

CREATE INDEX IX_DAILYMM_SDATE ON DAILYMM (SDATE);

-- ---------------------------------------------------------------------------
-- SPECDAY: holidays and anniversaries, a month-day "mm-dd" each year.
-- ---------------------------------------------------------------------------
CREATE TABLE SPECDAY (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  SPECDATE  VARCHAR(10),              -- 5 characters are entered
  TITLE     VARCHAR(80),              -- 40 characters are entered
  BIGO      VARCHAR(160),
  ISMOON    VARCHAR(2),               -- 'T' lunar
  ISOFF     VARCHAR(2),               -- 'T' day off
  CONSTRAINT PK_SPECDAY PRIMARY KEY (OID)
);

CREATE INDEX IX_SPECDAY_SPECDATE ON SPECDAY (SPECDATE);

-- ---------------------------------------------------------------------------
-- DAILYDOC: the daily work log; the three documents are rich text (RTF).
-- ---------------------------------------------------------------------------
CREATE TABLE DAILYDOC (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  USERNAME  VARCHAR(80),
  OFFICEID  VARCHAR(40),
  READONLY  VARCHAR(2) DEFAULT 'F',
  TITLE     VARCHAR(160),
  WORKDOC   BLOB SUB_TYPE TEXT,
  NEXTDOC   BLOB SUB_TYPE TEXT,
  CHKDOC    BLOB SUB_TYPE TEXT,
  WDATE     VARCHAR(20),
  WTIME     VARCHAR(16),
  EDATE     VARCHAR(20),
  ETIME     VARCHAR(16),
  CHKNAME   VARCHAR(80),
  CHKDATE   VARCHAR(20),
  CHKTIME   VARCHAR(16),
  CONSTRAINT PK_DAILYDOC PRIMARY KEY (OID)
);

CREATE INDEX IX_DAILYDOC_WDATE    ON DAILYDOC (WDATE);
CREATE INDEX IX_DAILYDOC_USERNAME ON DAILYDOC (USERNAME);
CREATE INDEX IX_DAILYDOC_USERID   ON DAILYDOC (USERID);

-- ---------------------------------------------------------------------------
-- PIC: pictures and documents attached to a contact, one row per file or web
-- address.
-- ---------------------------------------------------------------------------
CREATE TABLE PIC (
  OID       VARCHAR(40) NOT NULL,
  ADDROID   VARCHAR(40),
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  TITLE     VARCHAR(160),
  MEMO      BLOB SUB_TYPE TEXT,
  PICNAME   VARCHAR(240),             -- full path, bare file name, or empty for a URL
  MASK      VARCHAR(20),
  SKINV1    INTEGER,
  SKINV2    INTEGER,
  SKINV3    INTEGER,
  SKINV4    INTEGER,
  SKINV5    INTEGER,
  EXTNAME   VARCHAR(10),              -- ".JPG", ".PDF", "URL"
  DDNAME    VARCHAR(40),
  PASSWD    VARCHAR(160),             -- reading password of a document (salted hash)
  CONSTRAINT PK_PIC PRIMARY KEY (OID)
);

CREATE INDEX IX_PIC_ADDROID ON PIC (ADDROID);

-- ---------------------------------------------------------------------------
-- PHONELIST: the office's trunk (representative) numbers with their titles.
-- ---------------------------------------------------------------------------
CREATE TABLE PHONELIST (
  OID           VARCHAR(40) NOT NULL,
  USERID        VARCHAR(40),
  OFFICEID      VARCHAR(40),
  PHONENUM      VARCHAR(20),          -- the trunk table's width
  STATUS        INTEGER DEFAULT 1,
  TITLE         VARCHAR(60),
  DOC           VARCHAR(60),
  ACTIONPHONES  VARCHAR(40) DEFAULT '*',
  CONSTRAINT PK_PHONELIST PRIMARY KEY (OID)
);

CREATE INDEX IX_PHONELIST_PHONENUM ON PHONELIST (PHONENUM);

-- ---------------------------------------------------------------------------
-- SMSEXAM: text samples of the message window, under ten tabs 'TAB0'..'TAB9'.
-- ---------------------------------------------------------------------------
CREATE TABLE SMSEXAM (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),              -- left NULL
  OFFICEID  VARCHAR(40),              -- left NULL
  TABOID    VARCHAR(10),
  TITLE     VARCHAR(80),
  EXT1      VARCHAR(40),              -- left NULL
  EXT2      VARCHAR(40),              -- left NULL
  DOC       VARCHAR(250),
  CONSTRAINT PK_SMSEXAM PRIMARY KEY (OID)
);

CREATE INDEX IX_SMSEXAM_TABOID ON SMSEXAM (TABOID);

-- ---------------------------------------------------------------------------
-- BROWSE: the office's list of web sites with their logins.
-- ---------------------------------------------------------------------------
CREATE TABLE BROWSE (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  GUBUN1    VARCHAR(20),
  GUBUN2    VARCHAR(20),
  WWW       VARCHAR(256),
  IP        VARCHAR(40),
  ID        VARCHAR(20),
  PWD       VARCHAR(20),
  DOC       VARCHAR(160),
  CONSTRAINT PK_BROWSE PRIMARY KEY (OID)
);

-- ---------------------------------------------------------------------------
-- FAMILY: family members of a contact, printed on the contact's detail sheet.
-- The program only reads this table. OID, USERID and OFFICEID are not read by
-- it; they give the table the row key and owner columns every other table has,
-- so that rows written by other tools of the installation can be told apart.
-- ---------------------------------------------------------------------------
CREATE TABLE FAMILY (
  OID       VARCHAR(40) NOT NULL,     -- row key of this installation's tables
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  ADDROID   VARCHAR(40),              -- an OID
  CONCERN   VARCHAR(40),              -- relation to the contact
  NAME      VARCHAR(40),              -- as ADDR.NAME
  BIRTHDAY  VARCHAR(20),              -- as ADDR.BIRTHDAY
  BIRTHCHK  VARCHAR(2),               -- as ADDR.BIRTHCHK
  EXT1      VARCHAR(40),              -- as ADDR.EXT1
  JUMINNO   VARCHAR(28),              -- as ADDR.JUMINNO
  CONSTRAINT PK_FAMILY PRIMARY KEY (OID)
);

CREATE INDEX IX_FAMILY_ADDROID ON FAMILY (ADDROID);

-- ---------------------------------------------------------------------------
-- ADDRMEMO: memos of a contact. The program touches it only in the broken-record
-- clean-up (by WDATE, EDATE or the date inside OID); ADDROID, USERID, OFFICEID
-- and MEMO complete the row for the tools that keep these memos.
-- ---------------------------------------------------------------------------
CREATE TABLE ADDRMEMO (
  OID       VARCHAR(40) NOT NULL,
  USERID    VARCHAR(40),
  OFFICEID  VARCHAR(40),
  ADDROID   VARCHAR(40),              -- an OID
  WDATE     VARCHAR(20),              -- as ADDR.WDATE
  EDATE     VARCHAR(20),              -- as ADDR.EDATE
  MEMO      BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_ADDRMEMO PRIMARY KEY (OID)
);

CREATE INDEX IX_ADDRMEMO_ADDROID ON ADDRMEMO (ADDROID);
CREATE INDEX IX_ADDRMEMO_WDATE   ON ADDRMEMO (WDATE);
CREATE INDEX IX_ADDRMEMO_EDATE   ON ADDRMEMO (EDATE);

COMMIT;

-- ===========================================================================
-- Rows of a new installation
-- ===========================================================================

-- The administrator. Its key 'admin_oid' is what the password-reset start option
-- looks for. The name is the stock sample name that the login shows as
-- '관리자' for the id 'admin'. The build replaces the password placeholder by a
-- salted hash. Every right and telephony flag is on.
INSERT INTO USERINFO (OID, USERID, USERPWD, OFFICEID, USERLV, NAME, JUMINNO, SEX,
  HPHONE, ADD11, ADD12, ZIP1, TEL1, BRANCH, DUTY, EMAIL, PICTURE,
  READOK, WRITEOK, DELETEOK, EDATE, WDATE, SHARE, MYDATA, ISUSE, KPHONE,
  ISCTIADMIN, ISCID, ISREC, ISRECREAD, ISRECDEL)
VALUES ('admin_oid', 'admin', '@ADMIN_PWD_HASH@', '', '', '홍길동', '', '',
  '', '', '', '', '', '', 'T', '', '',
  'T', 'T', 'T', '', '', '1111111111111111111111111', '0', '1', '',
  'T', 'T', 'T', 'T', 'T');

-- Contact column captions. ISTITLE 'T' rows (15, the most the program loads) are
-- the columns whose caption the user may rename; FTITLE starts empty, so the
-- program's own captions apply until the user gives one. The other rows are the
-- further columns the bulk change offers. FDOC is the standing description and
-- the sort key of both lists.
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_01', 'admin', '', 'NAMECODE', '관리번호', 20, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_02', 'admin', '', 'CONCERN1', '관계(1)', 40, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_03', 'admin', '', 'CONCERN2', '관계(2)', 80, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_04', 'admin', '', 'BRANCH', '부서', 40, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_05', 'admin', '', 'DUTY', '직책', 40, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_06', 'admin', '', 'UPMOO', '담당업무', 160, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_07', 'admin', '', 'SEEKSTR', '검색어', 120, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_08', 'admin', '', 'DDNAME', '담당자', 40, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_09', 'admin', '', 'EXTSTR1', '사용자지정 1', 120, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_10', 'admin', '', 'EXTSTR2', '사용자지정 2', 120, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_11', 'admin', '', 'EXTSTR3', '사용자지정 3', 120, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_12', 'admin', '', 'EXTSTR4', '사용자지정 4', 120, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_13', 'admin', '', 'EXTSTR5', '사용자지정 5', 120, 'VARCHAR', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_14', 'admin', '', 'EXT1', '사용자지정일 1', 40, 'DATE', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_15', 'admin', '', 'EXT2', '사용자지정일 2', 40, 'DATE', '', 'T');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_16', 'admin', '', 'NAME', '이름', 40, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_17', 'admin', '', 'JONCHING', '존칭', 12, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_18', 'admin', '', 'HPHONE', '휴대폰', 26, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_19', 'admin', '', 'ZIP1', '우편(집)', 14, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_20', 'admin', '', 'ADD11', '집주소', 120, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_21', 'admin', '', 'ADD12', '집주소 (나머지)', 120, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_22', 'admin', '', 'TEL1', '집전화', 28, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_23', 'admin', '', 'OFFICE', '회사명', 52, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_24', 'admin', '', 'ZIP2', '우편(회)', 14, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_25', 'admin', '', 'ADD21', '회사주소', 120, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_26', 'admin', '', 'ADD22', '회사주소 (나머지)', 120, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_27', 'admin', '', 'TEL2', '직통', 28, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_28', 'admin', '', 'TEL301', '내선', 8, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_29', 'admin', '', 'TEL3', '대표전화', 28, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_30', 'admin', '', 'FAX2', '팩스', 28, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_31', 'admin', '', 'PRN_ADR', '우편발송', 14, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_32', 'admin', '', 'EMAIL', 'E-MAIL', 80, 'VARCHAR', '', 'F');
INSERT INTO ADDRINFO (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE)
  VALUES ('addrinfo_33', 'admin', '', 'HPAGE', '홈페이지', 120, 'VARCHAR', '', 'F');

-- ---------------------------------------------------------------------------
-- SCHEMAVERSION: which form of this schema the database has. Row 1 holds the version
-- (the program brings an older database up to date at connect, src/core/data/Undbupgrade.cpp,
-- and opens a newer one unchanged); row 2 is the lock that keeps two programs from
-- upgrading one database at once. A new database starts at the current version.
-- The upgrade takes every table, column, index, procedure, trigger and generator of this
-- file (the build embeds it), and takes the script's body for a procedure or trigger whose
-- body differs; raise the version below with every change of the statements, so that
-- databases of the earlier form are brought up to it, then record the new version's digest
-- with "python3 scripts/schema-digest.py --write" (the tests fail until both agree).
-- ---------------------------------------------------------------------------
CREATE TABLE SCHEMAVERSION (
  ID       INTEGER NOT NULL,
  VERSION  INTEGER NOT NULL,
  CONSTRAINT PK_SCHEMAVERSION PRIMARY KEY (ID)
);
-- schema digest at version 8: c9141263d8e989ec54a7037c849e39c53295c2e58fcb7e0e0c94394114e8b52f
INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (1, 8);
INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (2, 0);

COMMIT;
