#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The vault seeds use the fixed vault of fuzz_vault_file.cpp: master password
"fuzz master password" with the salt of 16 bytes 0x5A, recovery code
"ABCDE-FGHJK-LMNPQ-RSTUV" with the salt of 16 bytes 0xA5. Run it again only to change
the seeds; tokens carry a fresh time and IV each run.
"""
import base64
import hashlib
import json
import os
import sys

from cryptography.fernet import Fernet
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(os.path.dirname(HERE), "corpus")

MASTER = "fuzz master password"
SALT = b"\x5a" * 16
CODE = "ABCDE-FGHJK-LMNPQ-RSTUV"
RECOVERY_SALT = b"\xa5" * 16


def derive(secret, salt):
    return PBKDF2HMAC(hashes.SHA256(), 32, salt, 390000).derive(secret.encode())


def b64(b):
    return base64.b64encode(b).decode()


def dump(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


CATEGORIES = [
    {"key": "web", "label": "Webサービス", "icon": "🌐", "color": "#2196f3"},
    {"key": "card", "label": "クレジットカード", "icon": "💳", "color": "#e91e63"},
    {"key": "other", "label": "未分類", "icon": "📂", "color": "#607d8b"},
]
ENTRIES = [
    {"site": "Example", "user": "taro@example.com", "password": "p@ss", "url": "https://example.com",
     "note": "メモ\n二行目", "category": "web", "updated": "2024-01-02 03:04"},
    {"site": "カード", "user": "TARO", "number": "4111111111111111", "category": "card"},
    {"site": "gone", "user": "x", "category": "c_0123456789"},
    {"site": "no category", "user": ""},
]
PAYLOADS = {
    "object": {"entries": ENTRIES, "categories": CATEGORIES},
    "bare_list": ENTRIES,
    "empty_categories": {"entries": ENTRIES, "categories": []},
    "duplicate_keys": {"entries": ENTRIES, "categories": [
        {"key": "web", "label": "a"}, {"key": "web"}, {"label": "no key"}, {"key": ""}]},
    "no_other": {"entries": ENTRIES, "categories": [{"key": "x", "label": "X", "icon": "🔑",
                                                      "color": "#000000"}]},
    "scalar": 42,
}


def csv_seeds():
    """The seeds of fuzz_csv, which carry no tokens: `import make_seeds; make_seeds.csv_seeds()`
    writes them alone."""
    chrome = ("name,url,username,password,note\r\n"
              "Example,https://example.com/login,taro@example.com,\"p,w\"\"1\",\"一行目\r\n二行目\"\r\n"
              "社内ポータル,https://intra.example.jp,花子,,\r\n")
    write("fuzz_csv", "chrome.csv", chrome)
    write("fuzz_csv", "bom_lf.csv", "\ufeff" + chrome.replace("\r\n", "\n"))
    write("fuzz_csv", "utf16le.csv", "\ufeff".encode("utf-16-le") + chrome.encode("utf-16-le"))
    write("fuzz_csv", "utf16be.csv", "\ufeff".encode("utf-16-be") + chrome.encode("utf-16-be"))
    write("fuzz_csv", "cp932.csv",
          "サービス名,ユーザー名,パスワード,メモ\r\n表ソ,太郎,～①\\,\"ｶﾀｶﾅ\r\nメモ\"\r\n".encode("cp932"))
    write("fuzz_csv", "lenient.csv", 'a,b"c,"d"e,\r\r\n  \n"x""y"\rlast,"open\nquote')
    write("fuzz_csv", "firefox.csv",
          "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
          "timePasswordChanged\n"
          "https://example.com,u,p,,https://example.com,{0c6b0f5e-1},1700000000000,"
          "1700000000000,1700000000000\n")


def main():
    csv_seeds()
    master = derive(MASTER, SALT)
    code = derive(CODE, RECOVERY_SALT)
    master_kek = base64.urlsafe_b64encode(master)
    code_kek = base64.urlsafe_b64encode(code)
    dek = Fernet.generate_key()

    for name, payload in PAYLOADS.items():
        write("fuzz_payload", name + ".json", dump(payload))
    write("fuzz_payload", "null_members.json", '{"entries": null, "categories": null}')
    write("fuzz_payload", "numbers_as_written.json",
          '{"entries": [{"site": "s", "n": [123456789012345678901234567890, 1e15, 1.50, -0, 1e400, '
          'NaN]}], "categories": [{"key": "web", "label": "Web", "icon": "x", "color": "#2196f3", '
          '"f": 1E16}]}')

    def vault2(payload, recovery=True, plain_hash=False):
        return {
            "format": 2,
            "salt": b64(SALT),
            "master_hash": b64(master) if plain_hash else b64(hashlib.sha256(master).digest()),
            "recovery_salt": b64(RECOVERY_SALT) if recovery else "",
            "recovery_hash": b64(hashlib.sha256(code).digest()) if recovery else "",
            "wrapped_dek_master": Fernet(master_kek).encrypt(dek).decode(),
            "wrapped_dek_recovery": Fernet(code_kek).encrypt(dek).decode() if recovery else "",
            "entries": Fernet(dek).encrypt(dump(payload).encode()).decode(),
        }

    write("fuzz_vault_file", "format2.dat", dump(vault2(PAYLOADS["object"])))
    write("fuzz_vault_file", "format2_no_recovery.dat",
          dump(vault2(PAYLOADS["duplicate_keys"], recovery=False)))
    write("fuzz_vault_file", "format2_plain_hash.dat",
          dump(vault2(PAYLOADS["bare_list"], plain_hash=True)))
    v = vault2(PAYLOADS["object"])
    v["format"] = "2"
    write("fuzz_vault_file", "format_text.dat", "\ufeff" + dump(v))
    legacy = {"salt": b64(SALT), "master_hash": b64(master),
              "entries": Fernet(master_kek).encrypt(dump(PAYLOADS["object"]).encode()).decode()}
    write("fuzz_vault_file", "format1.dat", dump(legacy))
    write("fuzz_vault_file", "format1_empty.dat",
          dump({"salt": b64(SALT), "master_hash": b64(master), "entries": ""}))
    write("fuzz_vault_file", "list.dat", "[]")

    write("fuzz_import", "list.json", dump(ENTRIES + ENTRIES[:2]))
    write("fuzz_import", "plain_export.json",
          json.dumps(ENTRIES, ensure_ascii=False, indent=2).replace("\n", "\r\n"))
    write("fuzz_import", "empty.json", "[]")
    write("fuzz_import", "numbers_as_written.json",
          '[{"site": "s", "user": "u", "n": [18446744073709551616, 1234567890123456.7, -Infinity]}]')
    write("fuzz_import", "object.json", dump({"entries": ENTRIES}))
    write("fuzz_import", "bad_member.json", '[{"site": 1}]')
    write("fuzz_import", "blanks.json",
          dump([{"site": "\u3000Example ", "user": " TARO@example.com\u3000"},
                {"site": "example", "user": "taro@example.com", "category": None}]))

    key = bytes((i * 7 + 1) & 0xFF for i in range(32))
    f = Fernet(base64.urlsafe_b64encode(key))
    token = f.encrypt("秘密のテキスト".encode())
    write("fuzz_fernet", "token.txt", b"\x00" + token)
    write("fuzz_fernet", "empty_token.txt", b"\x00" + f.encrypt(b""))
    raw = base64.urlsafe_b64decode(token)
    write("fuzz_fernet", "signed_body.bin", b"\x01" + raw[:-32])
    write("fuzz_fernet", "garbage.txt", b"\x00gAAAAA====")

    for name, text in {
        "canonical": "ABCDE-FGHJK-LMNPQ-RSTUV",
        "lower_blanks": "abcde fghjk lmnpq rstuv",
        "full_width": "ＡＢＣＤＥ－ＦＧＨＪＫ",
        "confusables": "I0O1-ß-ﬀ-ǅ-İ",
        "invalid_utf8": "AB\xff\xfeCD",
    }.items():
        write("fuzz_recovery_code", name + ".txt",
              text.encode("latin-1") if name == "invalid_utf8" else text)

    write("fuzz_config", "full.json", dump({"data_file": "/home/u/Documents/kiv_passwords.dat",
                                            "auto_lock_minutes": 10,
                                            "clipboard_clear_seconds": 60, "extra": [1, {"a": None}]}))
    write("fuzz_config", "odd_values.json",
          '\ufeff{"auto_lock_minutes": -5, "clipboard_clear_seconds": "15", "data_file": null}')
    write("fuzz_config", "float.json", '{"auto_lock_minutes": 2.9, "clipboard_clear_seconds": 1e300}')
    write("fuzz_config", "unreadable_numbers.json",
          '{"data_file": "/x", "auto_lock_minutes": NaN, "clipboard_clear_seconds": 1e400, '
          '"extra": [Infinity, -Infinity, -1e99999]}')
    write("fuzz_config", "not_object.json", "[1, 2]")
    write("fuzz_config", "damaged.json", '{"data_file": "/x", ')
    return 0


if __name__ == "__main__":
    sys.exit(main())
