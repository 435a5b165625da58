// Per-pixel lighting, fragment stage: Blinn-Phong with one light over a texture.
#version 120

uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 ambient;
uniform float shininess;
uniform vec4 sceneTint;
uniform sampler2D diffuseMap;

varying vec3 vNormal;
varying vec3 vToLight;
varying vec3 vToEye;
varying vec2 vUv;

void main()
{
    vec3 n = normalize(vNormal);
    vec3 l = normalize(vToLight);
    vec3 h = normalize(l + normalize(vToEye));
    vec4 base = texture2D(diffuseMap, vUv) * sceneTint;
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), shininess) : 0.0;
    gl_FragColor = vec4(base.rgb * (ambient.rgb + lightDiffuse.rgb * diffuse) + lightSpecular.rgb * specular, base.a);
}
