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

# GOST records: a script of their own.
bash "$here/make_corpus_vorn.sh" "$out"
