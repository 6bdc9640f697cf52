#!/usr/bin/env python3
"""What the README tells an office about its exchange, devices and data is what the code does.

- The manager user: every action the exchange link sends and every event it reads has its
  manager class (from the manager protocol's documentation: the class each action is
  registered with, the class each event is sent in) in the README's manager.conf section; an
  action or event the table below does not know fails, so that its class is looked up and the
  README brought along.
- The cti.ini keys, the port, the texts of the state line and the dial pad, the channel and
  context of click-to-dial that the README quotes are the code's.
- The folders an uninstall leaves, the menu items where the empty lists are filled, and the
  way over from an older Firebird are named as the code has them.
    readme_facts.py REPOSITORY_ROOT
"""
import glob
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1])

# The write class an action needs (any one of them), as Asterisk registers it.
ACTION_CLASSES = {
    'login': set(), 'challenge': set(), 'ping': set(),
    'originate': {'originate'},
    'monitor': {'call'}, 'stopmonitor': {'call'},              # app_monitor, when built (Asterisk 18-20)
    'mixmonitor': {'system'}, 'stopmixmonitor': {'system', 'call'},
}
# Actions whose class only some versions need, said in a line of their own after the example.
# None: MixMonitor is how Asterisk 18 and 20 as shipped (no app_monitor) record too, so the
# example grants its class.
LATER_ONLY = set()
# The class every event the link reads is sent in.
EVENT_CLASSES = {e: 'call' for e in (
    'newchannel', 'dial', 'dialbegin', 'dialend', 'bridge', 'bridgeenter', 'bridgeleave', 'bridgedestroy', 'hangup',
    'monitorstart', 'monitorstop', 'mixmonitorstart', 'mixmonitorstop', 'originateresponse')}


def read(*parts):
    with open(os.path.join(ROOT, *parts), encoding='utf-8') as f:
        return f.read()


def code_of(pattern):
    return '\n'.join(read(os.path.relpath(p, ROOT)) for p in sorted(glob.glob(os.path.join(ROOT, pattern), recursive=True)))


def section(readme, title):
    start = readme.find('\n## ' + title)
    if start < 0:
        return ''
    end = readme.find('\n## ', start + 4)
    return readme[start:end if end > 0 else len(readme)]


def code_text(fmt):
    """A text of the code with its %1 %2 ... as a pattern for the README's filled-in form."""
    return re.compile(re.escape(fmt).replace('%1', '.+?').replace('%2', '.+?'))


def main():
    faults = []
    readme = read('README.md')
    ami = code_of('src/telephony/ami/*.cpp')
    exchange = section(readme, "Connecting the office's exchange")
    if not exchange:
        print('the README has no section on connecting the exchange')
        return 1

    # The manager user.
    actions = {a.lower() for a in re.findall(r'[Aa]ction: ([A-Za-z]+)\\r\\n', ami)}
    actions |= {a.lower() for a in re.findall(r'"((?:Stop)?(?:Mix)?Monitor)"', ami)}
    block = re.search(r'\n    \[tarnwick\]\n(.*?)\n\n', exchange, re.S)
    if not block:
        faults.append('no [tarnwick] manager.conf section in the README')
        granted_read, granted_write = set(), set()
    else:
        def classes(key):
            m = re.search(rf'^\s*{key}\s*=\s*(.*)$', block.group(1), re.M)
            return {c.strip() for c in m.group(1).split(',')} if m else set()
        granted_read, granted_write = classes('read'), classes('write')
        for key in ('deny', 'permit'):
            if not re.search(rf'^\s*{key}\s*=', block.group(1), re.M):
                faults.append(f'the manager user has no {key} line')
    later = re.search(r'needs `write = ([a-z,]+)`', exchange)
    later_write = {c for c in later.group(1).split(',')} if later else set()
    for action in sorted(actions):
        if action not in ACTION_CLASSES:
            faults.append(f'the link sends the action {action}, whose manager class this check does not know: '
                          f'look it up and say it in the README')
            continue
        need = ACTION_CLASSES[action]
        if not need:
            continue
        granted = later_write if action in LATER_ONLY else granted_write
        if not need & granted:
            faults.append(f'the action {action} needs write class {" or ".join(sorted(need))}; the README grants {sorted(granted)}')
        if action not in exchange.lower():
            faults.append(f'the README\'s table does not name the action {action}')
    events = set(re.findall(r'QLatin1String\("([a-z]+)"\)', ami)) | set(re.findall(r'"event: ([a-z]+)', ami))
    for event in sorted(e for e in events if e.startswith(('new', 'dial', 'bridge', 'hangup', 'monitor', 'mixmonitor', 'originate'))):
        if event not in EVENT_CLASSES:
            faults.append(f'the link reads the event {event}, whose class this check does not know')
        elif EVENT_CLASSES[event] not in granted_read:
            faults.append(f'the event {event} comes in class {EVENT_CLASSES[event]}; the README grants read {sorted(granted_read)}')
    extra = (granted_read - set(EVENT_CLASSES.values())) | (granted_write - {c for a in actions - LATER_ONLY for c in ACTION_CLASSES.get(a, ())})
    if extra:
        faults.append(f'the README grants classes the link does not need: {sorted(extra)}')

    # The keys of cti.ini, the port, the texts.
    settings = read('src', 'telephony', 'settings', 'Unctisettings.cpp')
    widths = {k: int(w) for k, w in re.findall(r'\{k\w+, "(\w+)", &S::\w+, (\d+),', settings)}
    ini = re.search(r'\n    device_offset=16\n(.*?)\n\n', exchange, re.S)
    if not ini:
        faults.append('the README shows no [CTI_INFO] lines for the exchange')
    else:
        for key in re.findall(r'^\s*(\w+)=', ini.group(0), re.M):
            if key not in widths:
                faults.append(f'the README names the cti.ini key {key}, which the program does not read')
    if widths.get('cti_mypbx_pwd') != 22 or 'at most 22 characters' not in exchange:
        faults.append(f'the secret\'s limit: the program keeps {widths.get("cti_mypbx_pwd")} characters')
    # The example secret is typed as it stands: it must fit what the program keeps, in the
    # exchange's manager.conf and in cti.ini alike (and be the same in both).
    examples = re.findall(r'^\s*secret = (\S+)$', exchange, re.M) + re.findall(r'^\s*cti_mypbx_pwd=(\S+)$', exchange, re.M)
    for example in examples:
        if len(example) > widths.get('cti_mypbx_pwd', 0):
            faults.append(f'the README\'s example secret {example} has {len(example)} characters; '
                          f'the program keeps {widths.get("cti_mypbx_pwd")}')
    if len(set(examples)) != 1:
        faults.append(f'the README\'s example secrets differ or are missing: {examples}')
    if not re.search(r'cti_mypbx_port = 5038;', read('src', 'core', 'settings', 'Unsubsystemsettings.h')) \
            or 'cti_mypbx_port=5038' not in exchange:
        faults.append('the manager port 5038 of the README is not the program\'s default')
    quoted = re.findall(r'"([^"\n]*[가-힣][^"\n]*)"', exchange.replace('\n  ', ' ').replace('\n', ' '))
    program = code_of('src/**/*.cpp')
    formats = [f for f in re.findall(r'"((?:[^"\\\n]|\\.)*)"', program) if re.search('[가-힣]', f)]
    for text in quoted:
        if text in ('환경', '발신자 표시 (녹취) 환경설정', 'Kestrelon 인터넷전화 (PBX)', '전화걸기'):
            pattern_ok = any(text == f.strip() for f in formats)
        else:
            pattern_ok = any(code_text(f).fullmatch(text) for f in formats) or \
                any(code_text(a + ' : ' + b).fullmatch(text) for a in formats if '%2' in a for b in formats)
            if not pattern_ok and text.startswith('오류 : 전화 걸기 실패'):
                pattern_ok = bool(re.fullmatch(r'오류 : 전화 걸기 실패 - SIP/201 : (.+)', text)) and \
                    (text.split(' : ', 2)[2] in formats or text.endswith('Extension does not exist.'))
        if not pattern_ok:
            faults.append(f'the README quotes "{text}", which the program never shows')
    if 'QStringLiteral("SIP/%1")' not in ami or 'SIP/<own\nextension>' not in exchange.replace('SIP/<own extension>', 'SIP/<own\nextension>'):
        faults.append('click-to-dial\'s channel in the README is not the code\'s SIP/<own>')
    if 'Context: DLPN_DialPlan%1' not in ami or '[DLPN_DialPlan201]' not in exchange:
        faults.append('click-to-dial\'s context in the README is not the code\'s DLPN_DialPlan<own>')
    devices = section(readme, 'Telephone devices and recordings')
    for text in re.findall(r'"([^"\n]*[가-힣][^"\n]*)"', devices.replace('\n  ', ' ')):
        if not all(any(code_text(f).fullmatch(part) or f.startswith(part) for f in formats) for part in text.split(" / ")):
            faults.append(f'the devices section quotes "{text}", which the program never shows')
    if 'dialout' not in devices:
        faults.append('the README does not name the group dialout for the serial boxes')

    # What an uninstall leaves, the empty lists, the older database.
    launcher = read('data', 'launcher.sh.in')
    registry = read('src', 'core', 'platform', 'Registry.cpp')
    private = read('src', 'core', 'platform', 'PrivateFolder.cpp')
    for folder, holds in (('~/.local/share/tarnwick', '/.local/share}' in launcher and '/tarnwick' in launcher),
                          ('~/.config/Tarnwick', 'QStringLiteral("Tarnwick"), QStringLiteral("registry")' in registry),
                          ('~/.cache/tarnwick-runtime', '/tarnwick-runtime' in private)):
        if not holds or folder not in readme:
            faults.append(f'the README\'s {folder} is not where the program keeps it')
    install = read('cmake', 'Install.cmake')
    if re.search(r'CONTROL_EXTRA|conffiles|postrm', install) and 'apt purge` takes nothing more' in readme:
        faults.append('the package now has maintainer scripts or conffiles: say what apt purge removes')
    schema = read('db', 'schema.sql')
    if re.search(r'INSERT INTO (JONCHING|CONCERN1|CONCERN2)\b', schema):
        faults.append('the delivered database has honorifics or relations now: the README says its lists are empty')
    menus = read('src', 'core', 'shell', 'Unaddrmain.cpp')
    for item in ('존칭 설정 (우편물 발송)', '관계 설정 (그룹별 분류)'):
        if f'"{item}"' not in menus or f'"환경" - "{item}"' not in readme:
            faults.append(f'the menu item "{item}" of the README is not the main window\'s')
    firebird = read('src', 'core', 'data', 'Unfirebird.cpp')
    if 'ODS %2' not in firebird or 'gbak -b' not in firebird or 'gbak -c' not in firebird or 'ODS 11' not in readme:
        faults.append('the way over from a Firebird 2.x database is not told alike by the program and the README')

    for f in faults:
        print(f)
    print(f'{len(faults)} README fact(s) differ from the code' if faults else
          f'the README\'s exchange, devices and data facts hold ({len(actions)} actions, {len(events)} event words)')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
