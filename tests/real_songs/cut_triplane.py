#!/usr/bin/env python3
"""Cuts the MOD songs out of triplane's fokker.dks: cut_triplane.py FOKKER.DKS OUTDIR"""
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0x14
while at + 23 <= len(data):
    name = data[at:at + 7].split(b'\0')[0]
    if not name:
        break
    offset, size = struct.unpack_from('<I', data, at + 7)[0], struct.unpack_from('<I', data, at + 15)[0]
    blob = data[offset:offset + size]
    if len(blob) > 1084 and blob[1080:1084] in (b'M.K.', b'6CHN', b'8CHN', b'FLT4', b'M!K!'):
        open(f"{sys.argv[2]}/{name.decode()}.mod", 'wb').write(blob)
    at += 23
