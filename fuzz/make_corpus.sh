#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets: bash fuzz/make_corpus.sh OUTDIR
# makes OUTDIR/<target>/ for each target. Needs the openssl command.
set -euo pipefail

out=${1:?usage: make_corpus.sh OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# A 4-byte big-endian number.
be32() { printf '%08x' "$1" | xxd -r -p; }

# ---------------------------------------------------------------------------
# lum_signature, lum_container: signed files and revocation containers under
# the fuzz root of lum_fuzz_root.h. Its key below is test material only.
lum_seeds() {
    local dir=$work/lum sig=$out/lum_signature_fuzzer rdb=$out/lum_container_fuzzer
    mkdir -p "$dir" "$sig" "$rdb"
    cat >"$dir/root.key" <<'KEY'
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgd3/VPpE9fjHJs6Xx
+CCmZZXB3PiCLcu7jZGrfuqEwHKhRANCAATK+LotfnKPaUzu9sgmBExASvYMjkVp
WCIwLcE1/2B9at5CP+MGd1MVdj3qvAtQTfh5RPkiees5RjFIfCQiNnjF
-----END PRIVATE KEY-----
KEY
    sed -n '/BEGIN CERTIFICATE/,/END CERTIFICATE/p' "$here/lum_fuzz_root.h" | sed 's/^.*\(-----BEGIN\)/\1/' >"$dir/root.pem"

    # issue NAME SERIAL ISSUER EXTENSIONS
    issue() {
        openssl ecparam -name prime256v1 -genkey -noout -out "$dir/$1.key" 2>/dev/null
        openssl req -new -key "$dir/$1.key" -subj "/CN=Fuzz $1" -out "$dir/$1.csr"
        printf '%b' "$4" >"$dir/$1.ext"
        openssl x509 -req -in "$dir/$1.csr" -CA "$dir/$3.pem" -CAkey "$dir/$3.key" -set_serial "$2" \
            -days 36500 -sha256 -extfile "$dir/$1.ext" -out "$dir/$1.pem" 2>/dev/null
    }
    local ids='subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n'
    issue inter 0x0F01 root "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n$ids"
    issue leaf 0x0F02 inter "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n$ids"
    issue server 0x0F03 inter "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n$ids"

    # signed NAME SIGNER DIGEST [openssl cms options...]: content, DER, trailer.
    printf '<?xml version="1.0"?>\n<manifest>\n  <file path="%%ProductRoot%%/a"/>\n</manifest>\n' >"$dir/content"
    signed() {
        local name=$1 signer=$2 digest=$3
        shift 3
        openssl cms -sign -binary -nosmimecap -md "$digest" -in "$dir/content" -signer "$dir/$signer.pem" \
            -inkey "$dir/$signer.key" -outform DER -out "$dir/$name.der" "$@"
        local size
        size=$(wc -c <"$dir/$name.der")
        { cat "$dir/content" "$dir/$name.der"; be32 "$size"; printf '\x00LUMSIG\x01'; } >"$sig/$name"
    }
    signed good leaf sha256 -certfile "$dir/inter.pem"
    signed sha384 leaf sha384 -certfile "$dir/inter.pem"
    signed no-intermediate leaf sha256
    signed wrong-purpose server sha512 -certfile "$dir/inter.pem"
    cp "$dir/content" "$sig/unsigned"
    head -c 200 "$sig/good" >"$sig/truncated"

    # A copy of "good" with a time-stamp token from a TSA under the fuzz root.
    issue tsa 0x0F04 root "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n$ids"
    printf '[tsa]\ndefault_tsa = fuzz\n[fuzz]\nserial = %s/tsa.serial\nsigner_digest = sha256\ndefault_policy = 1.2.3.4\ndigests = sha256\ness_cert_id_alg = sha256\n' \
        "$dir" >"$dir/tsa.cnf"
    python3 "$here/embed_token.py" value "$dir/good.der" >"$dir/good.sig"
    openssl ts -query -data "$dir/good.sig" -sha256 -cert -out "$dir/good.tsq" 2>/dev/null
    openssl ts -reply -config "$dir/tsa.cnf" -queryfile "$dir/good.tsq" -signer "$dir/tsa.pem" \
        -inkey "$dir/tsa.key" -token_out -out "$dir/good.tok" 2>/dev/null
    python3 "$here/embed_token.py" embed "$dir/good.der" "$dir/good.tok" >"$dir/stamped.der"
    { cat "$dir/content" "$dir/stamped.der"; be32 "$(wc -c <"$dir/stamped.der")"; printf '\x00LUMSIG\x01'; } >"$sig/stamped"

    # CRLs of the root: one empty, one revoking the intermediate.
    cat >"$dir/ca.cnf" <<CNF
[ca]
default_ca = fuzz
[fuzz]
database = $dir/index.txt
default_md = sha256
default_crl_days = 36500
CNF
    : >"$dir/index.txt"
    crl() { openssl ca -batch -config "$dir/ca.cnf" -keyfile "$dir/root.key" -cert "$dir/root.pem" -gencrl 2>/dev/null |
            openssl crl -outform DER -out "$dir/$1.crl"; }
    crl empty
    openssl ca -batch -config "$dir/ca.cnf" -keyfile "$dir/root.key" -cert "$dir/root.pem" -revoke "$dir/inter.pem" 2>/dev/null
    crl revoked

    # container ID CRL...: magic, count, then (id, CRL) pairs.
    container() {
        local id=$1
        shift
        printf 'LUMRDB01'
        be32 $#
        for crl in "$@"; do
            be32 $((${#id} / 2)); printf '%s' "$id" | xxd -r -p
            be32 "$(wc -c <"$dir/$crl.crl")"; cat "$dir/$crl.crl"
        done
    }
    container 0F00 >"$rdb/empty-container"
    container 0F00 empty >"$rdb/one"
    container 0F00 revoked >"$rdb/revoked"
    container 0F00 empty revoked >"$rdb/duplicate"
    container 0F01 revoked >"$rdb/unknown-root"

    # The signed file's verifier loads no container; the revocation path
    # is reached through the container target.
}
lum_seeds

# ---------------------------------------------------------------------------
# manifest_xml: both dialects with every kind of entry, then broken ones.
manifest_seeds() {
    local dir=$out/manifest_xml_fuzzer
    mkdir -p "$dir"
    cat >"$dir/current" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <Manifest productName="Agent &amp; Co" productVersion="1.0" generationDateTime="2024-01-01T00:00:00">
    <Environment key="Bin" value="%ProductRoot%/bin" os="Linux" arch="X86_64"/>
    <Environment key="%Lib%" value="%Bin%/../lib" edition="Server" minVersionNt="0x0A00"/>
    <File path="%Bin%/tool" linuxKernelVersion="419" maxVersionNt=" 1537abc">
      <Check type="Sha256" value="r80dezmoIOL0Zbmhap54bk9FCYAYXcQG7IFMcqi4i/g="/>
      <Check type="Gost2012" value="AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw=="/>
    </File>
    <File path="/etc/gone"><Check type="NotExists"/></File>
    <File path="%Bin%/tool"><Check type="Exists" value=""/></File>
    <Files path="%Lib%" bitness="64" arch="ARM64" os="Linux">
      <File path="b.so"/><File path="a.so"><Check type="Sha256" value="AQID"/></File>
    </Files>
    <Registry path="HKLM\Soft" os="Windows" arch="X86">
      <Value name="b" type="REG_SZ"><Check type="Value" value="AAA="/></Value>
      <Value name="a" type="REG_DWORD"/>
    </Registry>
    <Unknown path="/ignored"/>
  </Manifest>
</Config>
XML
    cat >"$dir/legacy" <<'XML'
<Config/>
<IntegrityManifest generationDatetime="then">
  <File bitness="32" os="linux" edition="any" minVersionNT="601" maxVersionNT="0x1000">
    <Path>%ProductRoot%/bin/x</Path>
    <Hash algorithm="SHA256">AQID</Hash>
    <Hash algorithm="GOST_34.12-2012">
      AAAA
    </Hash>
  </File>
  <File bitness="64" os="windows" edition="server"><Path>C:\x</Path></File>
  <Other/>
</IntegrityManifest>
XML
    # As the writer prints it.
    cat >"$dir/printed" <<'XML'
<Manifest productName="P">
    <Environment os="MacOS" key="K" value="%K%" />
    <File minVersionNt="2560" path="/a&#x09;b&#x0A;">
        <Check type="Exists" />
        <Check type="Sha256" value="AQID" />
    </File>
    <Registry path="HKLM\Soft">
        <Value name="v" type="REG_QWORD_LITTLE_ENDIAN">
            <Check type="Value" value="AA==" />
        </Value>
    </Registry>
</Manifest>
XML
    printf '\xef\xbb\xbf<Manifest productName="caf\xc3\xa9 &#x263A; &#65;"><!-- note --><File path="/\xc3\xa9"/><![CDATA[<x>]]></Manifest>' >"$dir/bom"
    printf '<?xml version="1.0" encoding="ISO-8859-1"?><Manifest productName="caf\xe9"><File path="/\xff\xfe"/></Manifest>' >"$dir/latin1"
    printf "<Manifest><File path='a' arch='x64'/></Manifest>" >"$dir/bad-name"
    printf "<Manifest><File path='a' minVersionNt='4294967296'/></Manifest>" >"$dir/bad-number"
    printf "<Manifest><File path='a'><Check type='Sha256' value='AQ!='/></File></Manifest>" >"$dir/bad-base64"
    printf "<IntegrityManifest><File edition='Server'><Path>x</Path></File></IntegrityManifest>" >"$dir/bad-legacy"
    printf "<Manifest>\n  <File path='a'>\n</Manifest>" >"$dir/unclosed"
    # Out of order, so that the paths are sorted, one of them absent.
    printf "<Manifest><File path='/b'/><File/></Manifest>" >"$dir/absent-path"
    local i deep=''
    for i in $(seq 63); do deep+='<a>'; done
    printf '<Manifest>%s' "$deep" >"$dir/deep64"
    printf '<Manifest>%s<a/>' "$deep" >"$dir/deep65"
}
manifest_seeds

# ---------------------------------------------------------------------------
# base64: canonical and odd values, and text that is none.
base64_seeds() {
    local dir=$out/base64_fuzzer value i=0
    mkdir -p "$dir"
    for value in '' AQID AQI= AQ== QR== A=A= AQ AQIDBA ==== r80dezmoIOL0Zbmhap54bk9FCYAYXcQG7IFMcqi4i/g= \
        'AQ!=' 'AQ ID' 'AQ==AQ==' '+/+/' 'A'; do
        i=$((i + 1))
        printf '%s' "$value" >"$dir/value$i"
    done
    printf %s {10..41} | base64 -w0 >"$dir/digest512"
    printf 'AQ\xc3\xa9' >"$dir/high-bytes"
}
base64_seeds

# ---------------------------------------------------------------------------
# placeholder: lines of placeholder_fuzzer.cpp's format.
placeholder_seeds() {
    local dir=$out/placeholder_fuzzer i
    mkdir -p "$dir"
    cat >"$dir/manifest" <<'TEXT'
P HOME=/root
P Empty=
E Bin=%ProductRoot%/bin
E %Lib%=%Bin%/../lib
F %Bin%/tool
F %Lib%/a.so
F %Unknown%/b
D %ProductRoot%/share
d %Bin%/x
d doc/%Empty%
R HKLM\%Bin%
T %Bin%%%%Lib%%%HOME%%Unknown%%
T %ManifestPath%
TEXT
    cat >"$dir/self" <<'TEXT'
E A=%A%
E %B%=x%B%y
E C=%A%%B%%C%
F %A%/%B%/%C%
T %A%
T C
TEXT
    # Each value doubles the one before it.
    printf 'E a=xy\nE b=%%a%%%%a%%\nE c=%%b%%%%b%%\nE d=%%c%%%%c%%\nF %%d%%%%d%%\nT %%d%%\n' >"$dir/doubling"
    # Thirty doublings of 16 bytes would need 16 GiB; the expansion limit
    # refuses the ninth.
    {
        echo 'E v0=0123456789abcdef'
        for i in $(seq 30); do echo "E v$i=%v$((i - 1))%%v$((i - 1))%"; done
        echo 'F %v30%'
    } >"$dir/doubling30"
    printf 'P Bin=/usr/bin\nE Bin=/opt\nF %%Bin%%/x\nT %%Bin%%\n' >"$dir/process-first"
    printf 'E a%%b=1\nF /x\n' >"$dir/bad-key"
    printf 'E k=\nF /x\n' >"$dir/empty-value"
    printf 'E k=%%Empty%%\nP Empty=\n' >"$dir/empty-expansion"
    printf 'T %%\nT %%%%\nT %%a\nT a%%b%%c%%d\nT %%%%a%%%%\n' >"$dir/signs"
}
placeholder_seeds

# ---------------------------------------------------------------------------
# gost_public_key: the demo keys as PEM and DER, one key of every parameter
# set when OpenSSL has the GOST engine, and broken keys.
gost_key_seeds() {
    local dir=$out/gost_public_key_fuzzer set bits name
    mkdir -p "$dir"
    der() { sed '1d;$d' "$1" | base64 -d; }
    for set in regular alternative; do
        for bits in 256 512; do
            cp "$here/../pki/demo/$set/gost$bits.pub.pem" "$dir/$set$bits.pem"
            der "$dir/$set$bits.pem" >"$dir/$set$bits.der"
        done
    done
    cat "$dir/regular256.der" "$dir/alternative256.der" >"$dir/two256.der"
    cat "$dir/regular256.der" "$dir/regular512.der" >"$dir/mixed.der"
    head -c 40 "$dir/regular512.der" >"$dir/truncated.der"
    sed 's/PUBLIC KEY/PRIVATE KEY/' "$dir/regular256.pem" >"$dir/other-label.pem"
    # One byte of X cleared: off the curve.
    { head -c 40 "$dir/regular256.der"; printf '\x00'; tail -c +42 "$dir/regular256.der"; } >"$dir/off-curve.der"
    if openssl engine gost >/dev/null 2>&1; then
        for name in 256:A 256:B 256:C 256:TCA 256:TCB 256:TCC 256:TCD 256:XA 256:XB 512:A 512:B 512:C; do
            openssl genpkey -engine gost -algorithm "gost2012_${name%%:*}" -pkeyopt "paramset:${name#*:}" \
                -out "$work/gost.key" 2>/dev/null
            openssl pkey -engine gost -in "$work/gost.key" -pubout -outform DER -out "$dir/set-${name/:/-}.der" 2>/dev/null
        done
    else
        echo "make_corpus.sh: no GOST engine for OpenSSL; demo keys only" >&2
    fi
}
gost_key_seeds

# GOST records: a script of their own.
bash "$here/make_corpus_vorn.sh" "$out"
